// How the generated classes treat unusual bytes: undeclared enumeration
// numbers, unknown fields and wire types, repeated singular fields, present
// defaults and invalid UTF-8.  Inputs and outputs are hex written by hand.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "SchemaFixtures.h"
#include "StringConcatWarning.h"
#include "lib/qrelfwlib/tarn.pb.h"

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using namespace QrelFirewall::testing;

namespace {

// Extraction stops at the end or at the first token that is not hexadecimal, so an empty string
// gives no bytes. Tokens need whitespace between them: "08 01" yields two bytes, while "0801"
// would be read as one number and keep only its low byte, 01.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  unsigned value = 0;
  while (in >> std::hex >> value) {
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

std::string toHex(const std::string& bytes) {
  std::string hex;
  // Reading each byte as unsigned char keeps ff at two digits; as a negative char it would widen
  // to int and no longer fit the buffer.
  for (unsigned char c : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x", c);
    // The separator is added before a byte and only once there is text, so the result has no
    // leading or trailing space.
    hex += hex.empty() ? "" : " ";
    hex += two;
  }
  return hex;
}

// A field's value as text: numbers in decimal (enumerations by number),
// strings as they are, a sub-message in short text form, list elements
// joined by ",".
std::string fieldText(const Message& message, const FieldDescriptor* field) {
  const auto* r = message.GetReflection();
  // Reads element i of a list, or the field itself when it is singular, in which case i is
  // ignored. Reflection has separate getters for the two kinds, and using the wrong one for a
  // field is a fatal usage error, hence the check in each case.
  auto one = [&](int i) -> std::string {
    const bool list = field->is_repeated();
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        return std::to_string(list ? r->GetRepeatedInt32(message, field, i)
                                   : r->GetInt32(message, field));
      case FieldDescriptor::CPPTYPE_INT64:
        return std::to_string(list ? r->GetRepeatedInt64(message, field, i)
                                   : r->GetInt64(message, field));
      // to_string promotes the bool to int, so expectations say "1" or "0", not "true" or "false".
      case FieldDescriptor::CPPTYPE_BOOL:
        return std::to_string(list ? r->GetRepeatedBool(message, field, i)
                                   : r->GetBool(message, field));
      // Reads the number, not the value's name. An unset field yields its declared default, which
      // is not 0 for every enumeration.
      case FieldDescriptor::CPPTYPE_ENUM:
        return std::to_string(list ? r->GetRepeatedEnumValue(message, field, i)
                                   : r->GetEnumValue(message, field));
      case FieldDescriptor::CPPTYPE_STRING:
        return list ? r->GetRepeatedString(message, field, i) : r->GetString(message, field);
      case FieldDescriptor::CPPTYPE_MESSAGE:
        return (list ? r->GetRepeatedMessage(message, field, i) : r->GetMessage(message, field))
            .ShortDebugString();
      // Unsigned and floating-point fields end here; a table row that names one needs its own case
      // first.
      default:
        return "?";
    }
  };
  if (!field->is_repeated()) {
    return one(-1);
  }
  std::string joined;
  // An empty list gives an empty string; two elements a and b give "a,b".
  for (int i = 0; i < r->FieldSize(message, field); ++i) {
    joined += (i == 0 ? "" : ",") + one(i);
  }
  return joined;
}

// A complete rule: id 1, direction IN, action DROP, ruleLayer LAYER3.
const std::string kRule = "08 01 10 00 30 00 50 01";

// One row is one input, parsed twice: once with required fields checked and once without. The last
// four members describe the second message, so a row can expect a failed parse and still state
// what was read.
struct EdgeCase {
  const char* what;
  const char* message;
  // A std::string rather than a char pointer, because rows build their bytes by appending to
  // kRule.
  std::string hexIn;
  bool parses;  // ParseFromString, required fields checked
  // Looked up directly on the row's message, not inside sub-messages. It need not be the field
  // that decides the parse: when the protocol lacks its number, the row reads the ruleset's id,
  // which is present all the same.
  const char* field;
  // For a list this means that it has at least one element.
  bool has;
  // Also checked when the field is unset, where it is the default: "0" for the container type, but
  // "1" for the status of FlowRecords.
  std::string value;
  std::string hexOut;  // of the partial parse, written again
};

// Must stay below kRule, since its rows copy that string during initialisation. A tag is the field
// number times 8 plus the wire type, in groups of seven bits, low group first: 88 01 is 8 + 128 =
// 136, so field 17 as a varint. Known fields are written in number order and unknown ones after
// them. So 08 09, an undeclared type in Container, moves to the end of the output, and the two
// protocol parts 1a 02 08 06 and 1a 02 10 08 come out as one, 1a 04 08 06 10 08.
const EdgeCase kEdgeCases[] = {
    {"undeclared container type leaves the required field missing", "Container",
     "08 09 10 03 1a 01 61 20 01", false, "type", false, "0", "10 03 1a 01 61 20 01 08 09"},
    {"undeclared address family is kept and written after field 22", "Rule",
     "08 01 88 01 07 10 00 30 00 50 01 b0 01 05", true, "afType", false, "0",
     kRule + " b0 01 05 88 01 07"},
    {"protocol without its number fails the whole ruleset", "RuleSet",
     "08 03 12 01 72 1a 01 6e 20 01 2a 0c 08 01 10 00 1a 02 10 01 30 00 50 01", false, "id", true,
     "r", "08 03 12 01 72 1a 01 6e 20 01 2a 0c 08 01 10 00 1a 02 10 01 30 00 50 01"},
    {"the same rule without protocol parses", "RuleSet",
     "08 03 12 01 72 1a 01 6e 20 01 2a 08 " + kRule, true, "rule", true,
     "id: 1 direction: IN action: DROP ruleLayer: LAYER3",
     "08 03 12 01 72 1a 01 6e 20 01 2a 08 " + kRule},
    {"noflow true takes a two-byte tag", "Rule", kRule + " 80 01 01", true, "noflow", true, "1",
     kRule + " 80 01 01"},
    {"a present default is written", "DFWThresholds", "08 00", true, "msgType", true, "0", "08 00"},
    {"a second ruleset id replaces the first", "RuleSet", "08 03 12 01 61 1a 01 6e 20 01 12 01 62",
     true, "id", true, "b", "08 03 12 01 62 1a 01 6e 20 01"},
    {"a second protocol merges into the first", "Rule",
     "08 01 10 00 1a 02 08 06 30 00 50 01 1a 02 10 08", true, "protocol", true,
     "protocolNumber: 6 icmpType: 8", "08 01 10 00 1a 04 08 06 10 08 30 00 50 01"},
    {"a second vnic is appended", "Rule", kRule + " 42 01 61 42 01 62", true, "vnic", true, "a,b",
     "08 01 10 00 30 00 42 01 61 42 01 62 50 01"},
    {"an undeclared field survives after field 22", "Rule",
     "08 01 f0 01 05 10 00 30 00 50 01 b0 01 05", true, "dscp_markings", true, "5",
     kRule + " b0 01 05 f0 01 05"},
    {"a length-delimited status is kept aside and the field stays missing", "Response",
     "0a 01 63 12 01 72 18 01 22 01 68 2a 01 07", false, "status", false, "0",
     "0a 01 63 12 01 72 18 01 22 01 68 2a 01 07"},
    {"an unset flow status reads OK yet the page is incomplete", "FlowRecords", "0a 01 68 18 00",
     false, "status", false, "1", "0a 01 68 18 00"},
    {"a tag of invalid UTF-8 keeps its bytes", "Rule", kRule + " 92 01 02 ff fe", true, "tag", true,
     "\xff\xfe", kRule + " 92 01 02 ff fe"},
};

TEST(SchemaEdgeCases, BytesInParseHasValueAndBytesOut) {
  // The runtime logs missing fields and bad UTF-8 depending on its build.
  const google::protobuf::LogSilencer quiet;
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.what);
    const std::string in = fromHex(c.hexIn);
    auto checked = newSchemaMessage(c.message);
    // ParseFromString also fails on well-formed bytes when a required field is missing at any
    // depth, for example in a rule's protocol inside a ruleset.
    EXPECT_EQ(checked->ParseFromString(in), c.parses);

    auto partial = newSchemaMessage(c.message);
    // The partial parse skips the required-field check but still needs well-formed bytes, so each
    // row's input must be valid wire data. The checks below are pointless if this fails, hence the
    // assertion.
    ASSERT_TRUE(partial->ParsePartialFromString(in));
    const FieldDescriptor* field = partial->GetDescriptor()->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr);
    const auto* r = partial->GetReflection();
    // HasField may not be called on a repeated field, so presence of a list is judged by its size.
    EXPECT_EQ(
        field->is_repeated() ? r->FieldSize(*partial, field) > 0 : r->HasField(*partial, field),
        c.has);
    EXPECT_EQ(fieldText(*partial, field), c.value);
    // Since the bytes themselves are well formed, the checked parse can fail only over missing
    // required fields, and both results must agree.
    EXPECT_EQ(partial->IsInitialized(), c.parses);
    // The partial form is used because some rows lack required fields. Passing the expectation
    // through fromHex and back evens out its spacing, and comparing text makes a mismatch
    // readable.
    EXPECT_EQ(toHex(partial->SerializePartialAsString()), toHex(fromHex(c.hexOut)));
  }
}

// Field 16 is the first whose tag needs two bytes: 16 * 8 + 0 = 128, written as 80 01, followed by
// the value 01.
TEST(SchemaEdgeCases, SettingNoflowAloneWritesThreeBytes) {
  tarn::Rule rule;
  rule.set_noflow(true);
  EXPECT_EQ(toHex(rule.SerializePartialAsString()), "80 01 01");
  tarn::DFWThresholds thresholds;
  // This value is 0, the same as the default, yet setting it marks the field as present, so it is
  // written as 08 00 and satisfies the required check.
  thresholds.set_msgtype(tarn::DFW_THRESHOLD_SET);
  EXPECT_TRUE(thresholds.IsInitialized());
  EXPECT_EQ(toHex(thresholds.SerializeAsString()), "08 00");
}

struct EnumDefaultCase {
  const char* message;
  const char* field;
};

// The nine enumeration fields whose first declared value is 1.
const EnumDefaultCase kOneDefaults[] = {
    {"FlowRecord", "recType"},
    {"FlowRecord", "direction"},
    {"FlowRecords", "status"},
    {"LiveRecords", "status"},
    {"FlowRequest", "actionType"},
    {"VnicIPList", "detectionType"},
    {"IPDiscoveryConfiguration", "msgType"},
    {"VnicIPUpdate", "msgType"},
    {"ClearDiscoveredVnicIP", "msgType"},
};

TEST(SchemaEnumDefaults, NineFieldsReadOneWhenUnsetBeforeAndAfterClear) {
  int seen = 0;
  for (const EnumDefaultCase& c : kOneDefaults) {
    SCOPED_TRACE(std::string(c.message) + "." + c.field);
    auto message = newSchemaMessage(c.message);
    const FieldDescriptor* field = message->GetDescriptor()->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr);
    const auto* r = message->GetReflection();
    EXPECT_FALSE(r->HasField(*message, field));
    // Reading does not set the field: the getter returns the declared default while HasField stays
    // false.
    EXPECT_EQ(r->GetEnumValue(*message, field), 1);
    // The value must differ from the default of 1, or the check after Clear would prove nothing.
    r->SetEnumValue(message.get(), field, 2);
    EXPECT_EQ(r->GetEnumValue(*message, field), 2);
    // Clear must bring back the declared default of 1, not zeroed storage.
    message->Clear();
    EXPECT_FALSE(r->HasField(*message, field));
    EXPECT_EQ(r->GetEnumValue(*message, field), 1);
    ++seen;
  }
  // Every other enumeration field reads 0 when unset.
  int oneDefaults = 0;
  const auto* file = tarn::Rule::descriptor()->file();
  for (int m = 0; m < file->message_type_count(); ++m) {
    const auto* type = file->message_type(m);
    for (int f = 0; f < type->field_count(); ++f) {
      const FieldDescriptor* field = type->field(f);
      if (field->type() == FieldDescriptor::TYPE_ENUM) {
        // Without an explicit default in the schema, this is the first declared value of the
        // enumeration.
        const int unset = field->default_value_enum()->number();
        EXPECT_TRUE(unset == 0 || unset == 1) << field->full_name();
        oneDefaults += unset == 1;
      }
    }
  }
  // The loop above proved each listed field, so equal counts mean that no further field in the
  // schema defaults to 1.
  EXPECT_EQ(oneDefaults, seen);
  EXPECT_EQ(seen, 9);
}

// Text output uses the schema's spelling, while C++ accessors are lowercased, and default gets a
// trailing underscore because it is a keyword: set_default_ prints as "default",
// set_l3ruleoptimize as "L3RuleOptimize".
TEST(SchemaText, DebugStringUsesTheDeclaredNames) {
  tarn::pelkEvent event;
  event.set_eventid(7);
  event.set_timestamp(4102444800LL);
  event.set_sourceid("fw");
  // The event owns the new element; the pointer only serves to fill it.
  tarn::keyValue* version = event.add_metadata();
  version->set_key("version");
  version->set_value("2");
  tarn::Rule rule;
  rule.set_id(7);
  rule.set_direction(tarn::OUT);
  rule.mutable_protocol()->set_protocolnumber(17);
  // The second mutable_protocol call returns the sub-message that the first one created, so both
  // values print in one block.
  rule.mutable_protocol()->add_dstports("53");
  rule.set_action(tarn::PASS);
  rule.set_rulelayer(tarn::LAYER3);
  rule.set_default_(true);
  rule.set_dscp_markings(10);
  tarn::GlobalConfiguration global;
  global.set_l3ruleoptimize(true);
  // Set to false explicitly, so it is present and must be printed.
  global.set_sharecontainer(false);
  EXPECT_EQ(event.DebugString() + rule.DebugString() + global.DebugString(),
            "eventId: 7\n"
            "timestamp: 4102444800\n"
            "sourceId: \"fw\"\n"
            "metadata {\n"
            "  key: \"version\"\n"
            "  value: \"2\"\n"
            "}\n"
            "id: 7\n"
            "direction: OUT\n"
            "protocol {\n"
            "  protocolNumber: 17\n"
            "  dstPorts: \"53\"\n"
            "}\n"
            "action: PASS\n"
            "ruleLayer: LAYER3\n"
            "default: true\n"
            "dscp_markings: 10\n"
            "L3RuleOptimize: true\n"
            "ShareContainer: false\n");
}

}  // namespace
