// Which fields a message cannot do without, from the message tables rather
// than the schema: dropping one of them from a complete fixture fails the
// parse, dropping any other field does not.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SchemaFixtures.h"
#include "lib/qrelfwlib/tarn.pb.h"

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using namespace QrelFirewall::testing;

namespace {

using FieldSet = std::set<std::string>;

// The expectation against which both the schema and the parser are tested, keyed by message name
// without the package. A message with no required fields still needs an entry with an empty set,
// because the table must cover the whole schema.
const std::map<std::string, FieldSet>& requiredFields() {
  static const std::map<std::string, FieldSet> table = {
      {"Attribute", {"key"}},
      {"Attributes", {}},
      {"ServiceInstance",
       {"id", "name", "generationNumber", "implementationType", "transportType",
        "transportAttributes"}},
      {"SwitchPort", {}},
      {"ServiceProfileBinding", {}},
      {"ServiceProfile",
       {"id", "name", "generationNumber", "serviceInstanceId", "slotNum", "binding"}},
      {"ServiceInstanceSet", {"action", "id", "generationNumber"}},
      {"ServiceProfileSet", {"action", "id", "generationNumber"}},
      {"ServiceProfileNormalized", {"id", "name", "generationNumber", "serviceInstanceId"}},
      {"ServiceProfileBindingNormalized", {}},
      {"ServiceProfileSetNormalized", {"action", "id", "generationNumber"}},
      {"Container", {"type", "action", "id", "generationNumber"}},
      {"ContainerSet", {"action", "id"}},
      {"TcpOptions", {"kind", "length"}},
      {"ProtocolSpec", {"protocolNumber"}},
      {"AddressSpec", {}},
      {"Rule", {"id", "direction", "action", "ruleLayer"}},
      {"RuleSet", {"action", "id", "name", "generationNumber"}},
      {"VnicData", {"enabled", "vnicUuid", "vnicMac"}},
      {"SpoofguardSet", {"action", "id", "generationNumber"}},
      {"Response", {"commandType", "responseId", "generationNumber", "hostId", "status"}},
      {"keyValue", {"key", "value"}},
      {"pelkEvent", {"eventId", "timestamp", "sourceId"}},
      {"FlowExclusion", {}},
      {"FlowAggregation",
       {"includeSource", "includeDest", "includeProtocol", "includeDestPort", "includeSourcePort"}},
      {"FlowConfiguration", {"disableFlows", "disableLayer2", "performAggregation", "aggregation"}},
      {"FlowRecord", {"recType", "vnicId", "direction", "ruleId", "etherType"}},
      {"FlowRecords", {"hostId", "count", "status"}},
      {"LiveRecords", {"hostId", "vnicId", "count", "status"}},
      {"FlowRequest", {"actionType", "maxFlows"}},
      {"DFWThresholds", {"msgType"}},
      {"IpfixCollector", {"isV6", "ipAddress", "port"}},
      {"IpfixConfiguration", {"ipfixEnable", "observationDomainId"}},
      {"GlobalConfiguration", {}},
      {"IPDiscoveryConfiguration", {}},
      {"VnicIPList", {}},
      {"VnicIPUpdate", {}},
      {"ClearDiscoveredVnicIP", {}},
  };
  return table;
}

// Looks under the message that declares the field, so a nested field is judged by its own type,
// not by the fixture's root. A type absent from the table counts as having no required fields; the
// first test rules that case out.
bool isRequired(const FieldDescriptor* field) {
  const auto& table = requiredFields();
  const auto it = table.find(field->containing_type()->name());
  return it != table.end() && it->second.count(field->name()) != 0;
}

// A way from a fixture's root to one message inside it.
using Step = std::pair<const FieldDescriptor*, int>;  // index -1: singular
using Path = std::vector<Step>;

// Replays a path on another message of the same root type. Steps hold descriptors and indexes
// rather than message pointers, so a path collected from the complete fixture also fits its copy.
// In a RuleSet, the steps (rule, 0) and (protocol, -1) lead to the first rule's protocol; an empty
// path returns the root.
Message* follow(Message* root, const Path& path) {
  Message* at = root;
  for (const auto& [field, index] : path) {
    const auto* reflection = at->GetReflection();
    // The mutable getter would create a missing sub-message, but collected paths pass only through
    // ones that are set.
    at = index < 0 ? reflection->MutableMessage(at, field)
                   : reflection->MutableRepeatedMessage(at, field, index);
  }
  return at;
}

// Every set field of every message below `at`, with the path to its message.
void collectSetFields(const Message& at, const Path& path,
                      std::vector<std::pair<Path, const FieldDescriptor*>>* out) {
  const auto* reflection = at.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  // Lists only singular fields that are present and lists that are not empty, so what the fixture
  // leaves out is never tried.
  reflection->ListFields(at, &fields);
  for (const FieldDescriptor* field : fields) {
    // A list is recorded once, not per element, so dropping it later clears all its elements. A
    // sub-message field is recorded itself and then searched for its own fields.
    out->emplace_back(path, field);
    if (field->type() != FieldDescriptor::TYPE_MESSAGE) {
      continue;
    }
    if (!field->is_repeated()) {
      // Each child gets its own copy of the path, so siblings do not see each other's steps.
      Path next = path;
      next.emplace_back(field, -1);
      collectSetFields(reflection->GetMessage(at, field), next, out);
      continue;
    }
    for (int i = 0; i < reflection->FieldSize(at, field); ++i) {
      Path next = path;
      next.emplace_back(field, i);
      collectSetFields(reflection->GetRepeatedMessage(at, field, i), next, out);
    }
  }
}

TEST(SchemaRequired, TheSchemaMarksExactlyTheTablesRequiredFields) {
  const auto* file = tarn::Rule::descriptor()->file();
  // Equal sizes together with the lookup of every schema name below mean that the table has
  // neither missing nor surplus messages.
  ASSERT_EQ(static_cast<int>(requiredFields().size()), file->message_type_count());
  for (int m = 0; m < file->message_type_count(); ++m) {
    const Descriptor* type = file->message_type(m);
    ASSERT_EQ(requiredFields().count(type->name()), 1u) << type->name();
    for (int f = 0; f < type->field_count(); ++f) {
      const FieldDescriptor* field = type->field(f);
      // Compared in both directions: a required field absent from the table fails, and so does a
      // listed field that the schema makes optional.
      EXPECT_EQ(field->is_required(), isRequired(field)) << field->full_name();
    }
  }
}

TEST(SchemaRequired, DroppingAFieldFromAFixtureFailsTheParseExactlyWhenItIsRequired) {
  const google::protobuf::LogSilencer quiet;  // each refusal names the missing fields
  int required = 0;
  int optional = 0;
  for (const std::string& name : schemaFixtureNames()) {
    auto complete = newSchemaMessage(name);
    // The fixture must be complete to begin with; otherwise a later refusal could not be blamed on
    // the dropped field.
    ASSERT_TRUE(complete->ParseFromString(fixtureBytes(name))) << name;
    std::vector<std::pair<Path, const FieldDescriptor*>> setFields;
    collectSetFields(*complete, {}, &setFields);
    for (const auto& [path, field] : setFields) {
      auto dropped = newSchemaMessage(name);
      // A fresh copy for each field, so that exactly one is missing at a time.
      dropped->CopyFrom(*complete);
      Message* holder = follow(dropped.get(), path);
      holder->GetReflection()->ClearField(holder, field);
      auto reread = newSchemaMessage(name);
      // The partial form writes the message even without a required field, leaving the refusal to
      // the parse. That check reaches into sub-messages: a rule without protocol parses, but a
      // rule whose protocol lacks protocolNumber does not.
      const bool parses = reread->ParseFromString(dropped->SerializePartialAsString());
      EXPECT_EQ(parses, !isRequired(field)) << name << ": without " << field->full_name();
      // The conditional picks which of the two counters to increment.
      ++(isRequired(field) ? required : optional);
    }
  }
  // With no fixtures, or fixtures of one kind only, the loop would pass without testing both
  // outcomes.
  EXPECT_GT(required, 0);
  EXPECT_GT(optional, 0);
}

// Zero bytes are a valid encoding of a message with nothing set, so only the required-field check
// can refuse them. The names below must match the empty sets in requiredFields().
TEST(SchemaRequired, ZeroBytesParseForExactlyTheElevenMessagesWithoutRequiredFields) {
  const FieldSet emptyParses = {
      "Attributes",  "SwitchPort",    "ServiceProfileBinding", "ServiceProfileBindingNormalized",
      "AddressSpec", "FlowExclusion", "GlobalConfiguration",   "IPDiscoveryConfiguration",
      "VnicIPList",  "VnicIPUpdate",  "ClearDiscoveredVnicIP"};
  const google::protobuf::LogSilencer quiet;
  const auto* file = tarn::Rule::descriptor()->file();
  int parsed = 0;
  for (int m = 0; m < file->message_type_count(); ++m) {
    const std::string name(file->message_type(m)->name());
    auto message = newSchemaMessage(name);
    const bool parses = message->ParseFromString(std::string());
    EXPECT_EQ(parses, emptyParses.count(name) == 1) << name;
    if (parses) {
      std::vector<const FieldDescriptor*> fields;
      message->GetReflection()->ListFields(*message, &fields);
      // Defaults do not count as set, so a message read from nothing must list no fields.
      EXPECT_TRUE(fields.empty()) << name;
      ++parsed;
    }
  }
  // Catches a name in the list that the schema does not have, which the loop would never visit.
  EXPECT_EQ(parsed, 11);
}

}  // namespace
