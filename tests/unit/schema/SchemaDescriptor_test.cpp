// The schema as the runtime sees it: file, names and order of messages and
// enumerations, values, field types and labels that a slip in the schema
// would change without any compile error.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "StaticProbe.h"
#include "lib/qrelfwlib/tarn.pb.h"

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// The lookup compares the whole path, so this must equal the name under which the schema was
// compiled, directories included.
constexpr const char* kFileName = "lib/qrelfwlib/tarn.proto";

// Returns null when no linked-in schema has that name. The first test checks for this; the other
// users expect a valid pointer.
const FileDescriptor* schemaFile() {
  return DescriptorPool::generated_pool()->FindFileByName(kFileName);
}

// Every field of every message, in declaration order.
std::vector<const FieldDescriptor*> allFields() {
  std::vector<const FieldDescriptor*> fields;
  // Walks the top-level messages only; the fields of a message declared inside another would not
  // be listed.
  const FileDescriptor* file = schemaFile();
  for (int m = 0; m < file->message_type_count(); ++m) {
    const Descriptor* message = file->message_type(m);
    for (int f = 0; f < message->field_count(); ++f) {
      fields.push_back(message->field(f));
    }
  }
  return fields;
}

// Collects the full names of the fields that select accepts. A full name contains the message, so
// equal field names in different messages stay apart, and the set sorts them, so the expected
// lists can be in any order. Only lambdas without captures convert to the function pointer.
std::set<std::string> fieldNames(bool (*select)(const FieldDescriptor*)) {
  std::set<std::string> names;
  for (const FieldDescriptor* field : allFields()) {
    if (select(field)) {
      names.insert(field->full_name());
    }
  }
  return names;
}

TEST(SchemaFile, IsRegisteredUnderItsPathWithPackageAndNothingElse) {
  const FileDescriptor* file = schemaFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "tarn");
  // Under proto2 a field can be required and an unset field can be told from one that holds its
  // default.
  EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
  EXPECT_EQ(file->dependency_count(), 0);
  EXPECT_EQ(file->service_count(), 0);
  EXPECT_EQ(file->extension_count(), 0);
  // Compares pointers: the generated class must belong to the very file object that the pool
  // returned.
  EXPECT_EQ(tarn::Rule::descriptor()->file(), file);
  // The two Java options must be present, but their text is not pinned.
  EXPECT_EQ(file->options().java_package().empty(), false);
  EXPECT_EQ(file->options().java_outer_classname().empty(), false);
  // Left unset, the option means SPEED, which generates full descriptors. The lite runtime would
  // have none, and these tests could not work.
  EXPECT_FALSE(file->options().has_optimize_for());
}

// The probe's flags were set elsewhere and are only read here. Checking ran on its own tells a
// probe that never executed from one that looked for the schema and found nothing.
TEST(SchemaFile, IsFoundFromAnotherUnitsStaticInitialiser) {
  const auto& probe = QrelFirewall::testing::schemaStaticProbe();
  EXPECT_TRUE(probe.ran);
  EXPECT_TRUE(probe.fileFound);
  EXPECT_TRUE(probe.ruleDescriptorFound);
}

// Position counts as well as name, since the loop compares entry i of the file with entry i of the
// list. A message added in the middle shifts all later ones and must be put at the same place
// here.
TEST(SchemaMessages, AreTheThirtyEightInDeclarationOrder) {
  const std::vector<std::string> expected = {"Attribute",
                                             "Attributes",
                                             "ServiceInstance",
                                             "SwitchPort",
                                             "ServiceProfileBinding",
                                             "ServiceProfile",
                                             "ServiceInstanceSet",
                                             "ServiceProfileSet",
                                             "ServiceProfileNormalized",
                                             "ServiceProfileBindingNormalized",
                                             "ServiceProfileSetNormalized",
                                             "Container",
                                             "ContainerSet",
                                             "TcpOptions",
                                             "ProtocolSpec",
                                             "AddressSpec",
                                             "Rule",
                                             "RuleSet",
                                             "VnicData",
                                             "SpoofguardSet",
                                             "Response",
                                             "keyValue",
                                             "pelkEvent",
                                             "FlowExclusion",
                                             "FlowAggregation",
                                             "FlowConfiguration",
                                             "FlowRecord",
                                             "FlowRecords",
                                             "LiveRecords",
                                             "FlowRequest",
                                             "DFWThresholds",
                                             "IpfixCollector",
                                             "IpfixConfiguration",
                                             "GlobalConfiguration",
                                             "IPDiscoveryConfiguration",
                                             "VnicIPList",
                                             "VnicIPUpdate",
                                             "ClearDiscoveredVnicIP"};
  const FileDescriptor* file = schemaFile();
  // Has to be an ASSERT: with fewer messages the loop below would ask the file for positions it
  // does not have.
  ASSERT_EQ(file->message_type_count(), 38);
  for (int i = 0; i < 38; ++i) {
    const Descriptor* message = file->message_type(i);
    EXPECT_EQ(message->name(), expected[i]) << "position " << i;
    EXPECT_EQ(message->full_name(), "tarn." + expected[i]);
    // Together with the next two checks this keeps the messages plain: no number range reserved
    // for extensions, no option set (a size of 0 means that the options message is empty) and no
    // oneof.
    EXPECT_EQ(message->extension_range_count(), 0) << message->name();
    EXPECT_EQ(message->options().ByteSizeLong(), 0u) << message->name();
    EXPECT_EQ(message->oneof_decl_count(), 0) << message->name();
  }
  // Message names that begin with a small letter keep it, both in the C++ class and in the full
  // name.
  EXPECT_EQ(tarn::pelkEvent::descriptor()->full_name(), "tarn.pelkEvent");
  EXPECT_EQ(tarn::keyValue::default_instance().GetTypeName(), "tarn.keyValue");
}

// What one enumeration should look like. The values stand in declaration order, must not be empty,
// and must have the smallest number first and the largest last, because the range check takes its
// limits from the two ends.
struct EnumCase {
  const EnumDescriptor* descriptor;
  std::string fullName;
  std::vector<std::pair<std::string, int>> values;
  bool (*isValid)(int);
};

// The first twelve entries are the top-level enumerations in declaration order and the last four
// are those nested in messages. The order test matches the first twelve by position, so a new
// top-level one belongs at its place among them, not at the end.
std::vector<EnumCase> enumCases() {
  return {
      {tarn::ImplementationType_descriptor(),
       "tarn.ImplementationType",
       {{"WQA_FILTERS", 0},
        {"PHY_WQAFILTERS", 1},
        {"EDGE_FILTERS", 2},
        {"MGMT_PLANE_ONLY", 3},
        {"HOST_BASED_WQA_FILTERS", 4},
        {"HOST_BASED_WQA_FILTERS_ENDPOINT", 5},
        {"HOST_BASED_ENDPOINT", 6},
        {"HOST_BASED_VNIC", 7},
        {"HOST_BASED_VNIC_ENDPOINT", 8},
        {"L2_BOUNDARY", 9},
        {"L3_BOUNDARY", 10},
        {"LOGICAL_TO_PHYSICAL_BOUNDARY", 11},
        {"SAAS_CLOUD", 12}},
       tarn::ImplementationType_IsValid},
      {tarn::TransportType_descriptor(),
       "tarn.TransportType",
       {{"GUXNET3", 0},
        {"HOKE", 1},
        {"MAC_REDIRECT", 2},
        {"GRE_V4", 3},
        {"GRE_V6", 4},
        {"WCCP_V4", 5},
        {"WCCP_V6", 6},
        {"IPSEC_V4", 7},
        {"IPSEC_V6", 8},
        {"PBR", 9},
        {"NONE", 10}},
       tarn::TransportType_IsValid},
      {tarn::ActionType_descriptor(),
       "tarn.ActionType",
       {{"CREATE", 0},
        {"ADD", 1},
        {"DELETE", 2},
        {"REPLACE", 3},
        {"DESTROY", 4},
        {"DESCRIBE", 5},
        {"SET", 6},
        {"ENABLE", 7},
        {"DISABLE", 8},
        {"UPDATE", 9}},
       tarn::ActionType_IsValid},
      {tarn::RuleAction_descriptor(),
       "tarn.RuleAction",
       {{"DROP", 0},
        {"PASS", 1},
        {"PUNT", 2},
        {"JUMPTO", 3},
        {"DIVERT", 4},
        {"SNAT", 5},
        {"DNAT", 6},
        {"COPY", 7},
        {"REJECT", 8},
        {"DNAT_BALANCE", 9}},
       tarn::RuleAction_IsValid},
      {tarn::Direction_descriptor(),
       "tarn.Direction",
       {{"IN", 0}, {"OUT", 1}, {"BOTH", 2}},
       tarn::Direction_IsValid},
      {tarn::ContainerType_descriptor(),
       "tarn.ContainerType",
       {{"IPSET", 0}, {"MACSET", 1}, {"PORTSET", 2}, {"VMSET", 3}, {"VNICSET", 4}, {"HOSTSET", 5}},
       tarn::ContainerType_IsValid},
      {tarn::RuleLayer_descriptor(),
       "tarn.RuleLayer",
       {{"LAYER2", 0}, {"LAYER3", 1}},
       tarn::RuleLayer_IsValid},
      {tarn::AFType_descriptor(),
       "tarn.AFType",
       {{"AFTYPE_ANY", 0}, {"AFTYPE_INET", 1}, {"AFTYPE_INET6", 2}},
       tarn::AFType_IsValid},
      {tarn::DLBAlgorithmType_descriptor(),
       "tarn.DLBAlgorithmType",
       {{"ROUND_ROBIN", 0}, {"LEAST_CONNECTIONS", 1}, {"RANDOM", 2}},
       tarn::DLBAlgorithmType_IsValid},
      {tarn::FlowStatus_descriptor(),
       "tarn.FlowStatus",
       {{"FLOWS_STATUS_OK", 1},
        {"FLOWS_COUNT_EXCEEDED", 2},
        {"FLOWS_FILTER_INACTIVE", 3},
        {"FLOWS_CONFIG_FAILURE", 4},
        {"FLOWS_INVALID_REQ", 5},
        {"FLOWS_INTERNAL_FAILURE", 6},
        {"FLOWS_DUPLICATE_VNIC", 7},
        {"FLOWS_DURATION_EXCEEDED", 8}},
       tarn::FlowStatus_IsValid},
      {tarn::DFWThresholdMessageType_descriptor(),
       "tarn.DFWThresholdMessageType",
       {{"DFW_THRESHOLD_SET", 0}, {"DFW_THRESHOLD_RUNTIME_GET", 1}},
       tarn::DFWThresholdMessageType_IsValid},
      {tarn::IPDiscoveryMsgType_descriptor(),
       "tarn.IPDiscoveryMsgType",
       {{"SYNC_INIT_VNIC_IP_REQ", 1},
        {"SYNC_INIT_VNIC_IP_RES", 2},
        {"SYNC_VNIC_IP_REQ", 3},
        {"FULL_SYNC_VNIC_IP", 4},
        {"IP_DISCOVERY_CONFIG", 5},
        {"CLEAR_DISC_VNIC_IP", 6}},
       tarn::IPDiscoveryMsgType_IsValid},
      {tarn::FlowRecord_RecordType_descriptor(),
       "tarn.FlowRecord.RecordType",
       {{"ACTIVE_FLOW", 1},
        {"INACTIVE_FLOW", 2},
        {"DROP_PACKET", 3},
        {"L2_PASS", 4},
        {"L2_DROP", 5},
        {"REJECT_PACKET", 6}},
       tarn::FlowRecord_RecordType_IsValid},
      {tarn::FlowRecord_SessionDirection_descriptor(),
       "tarn.FlowRecord.SessionDirection",
       {{"VNIC_AS_SOURCE", 1}, {"VNIC_AS_DESTINATION", 2}},
       tarn::FlowRecord_SessionDirection_IsValid},
      {tarn::FlowRequest_FlowActionType_descriptor(),
       "tarn.FlowRequest.FlowActionType",
       {{"PULL_AGGREGATED_FLOWS", 1},
        {"START_LIVE_FLOWS", 2},
        {"STOP_LIVE_FLOWS", 3},
        {"CONTINUE_LIVE_FLOWS", 4}},
       tarn::FlowRequest_FlowActionType_IsValid},
      {tarn::VnicIPList_DetectionType_descriptor(),
       "tarn.VnicIPList.DetectionType",
       {{"DHCP_SNOOP", 1}, {"ARP_SNOOP", 2}},
       tarn::VnicIPList_DetectionType_IsValid},
  };
}

TEST(SchemaEnums, TopLevelOnesAreTheTwelveInDeclarationOrder) {
  const FileDescriptor* file = schemaFile();
  const auto cases = enumCases();
  // Stops the test before the loop can index past the file's enumerations.
  ASSERT_EQ(file->enum_type_count(), 12);
  for (int i = 0; i < 12; ++i) {
    // Comparing pointers is enough, as the file and the generated function hand out the same
    // descriptor object.
    EXPECT_EQ(file->enum_type(i), cases[i].descriptor) << "position " << i;
  }
  EXPECT_EQ(tarn::FlowRecord::descriptor()->enum_type_count(), 2);
  EXPECT_EQ(tarn::FlowRequest::descriptor()->enum_type_count(), 1);
  EXPECT_EQ(tarn::VnicIPList::descriptor()->enum_type_count(), 1);
  // The three messages above account for 2 + 1 + 1 = 4 nested enumerations. A total of 4 over all
  // messages therefore shows that no other message declares one.
  int nested = 0;
  for (int m = 0; m < file->message_type_count(); ++m) {
    nested += file->message_type(m)->enum_type_count();
  }
  EXPECT_EQ(nested, 4);
}

TEST(SchemaEnums, ValuesAndValidRangeAreExactlyTheDeclaredOnes) {
  for (const EnumCase& c : enumCases()) {
    SCOPED_TRACE(c.fullName);
    ASSERT_NE(c.descriptor, nullptr);
    EXPECT_EQ(c.descriptor->full_name(), c.fullName);
    // An ASSERT, so that a missing value ends the test before value(i) is called with an index
    // that does not exist.
    ASSERT_EQ(c.descriptor->value_count(), static_cast<int>(c.values.size()));
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(c.descriptor->value(static_cast<int>(i))->name(), c.values[i].first);
      EXPECT_EQ(c.descriptor->value(static_cast<int>(i))->number(), c.values[i].second);
    }
    // Tries the numbers just inside and just outside the range. FlowStatus runs from 1 to 8, so 0
    // and 9 must be refused; Direction runs from 0 to 2, so -1 and 3 must be.
    const int min = c.values.front().second;
    const int max = c.values.back().second;
    EXPECT_FALSE(c.isValid(min - 1));
    EXPECT_TRUE(c.isValid(min));
    EXPECT_TRUE(c.isValid(max));
    EXPECT_FALSE(c.isValid(max + 1));
  }
  // A nested value can be reached as a member of its message class and by its long generated name;
  // both must be the same number.
  EXPECT_EQ(tarn::FlowRecord::ACTIVE_FLOW, tarn::FlowRecord_RecordType_ACTIVE_FLOW);
  // Values of a top-level enumeration sit directly in the namespace, so two such enumerations
  // cannot share a value name.
  EXPECT_EQ(tarn::REPLACE, 3);
}

// Strings and bytes are both std::string in C++ and look the same on the wire, so exchanging one
// for the other would still compile. Repeated string fields are left out of the count.
TEST(SchemaFields, FiftyNineSingularStringOrBytesFieldsWithOneBytes) {
  auto singularText = [](const FieldDescriptor* f) {
    return !f->is_repeated() &&
           (f->type() == FieldDescriptor::TYPE_STRING || f->type() == FieldDescriptor::TYPE_BYTES);
  };
  EXPECT_EQ(fieldNames(singularText).size(), 59u);
  auto bytes = [](const FieldDescriptor* f) { return f->type() == FieldDescriptor::TYPE_BYTES; };
  EXPECT_EQ(fieldNames(bytes), std::set<std::string>{"tarn.TcpOptions.value"});
}

// Ten fields in seven messages: Rule has three, ServiceProfile two and the other five one each.
// Making one of them repeated, or adding another, changes the set.
TEST(SchemaFields, SevenMessagesHoldSingularMessageFields) {
  auto singularMessage = [](const FieldDescriptor* f) {
    return !f->is_repeated() && f->type() == FieldDescriptor::TYPE_MESSAGE;
  };
  const std::set<std::string> expected = {"tarn.ServiceInstance.transportAttributes",
                                          "tarn.ServiceProfile.serviceProfileAttributes",
                                          "tarn.ServiceProfile.binding",
                                          "tarn.ServiceProfileSet.containerSet",
                                          "tarn.ServiceProfileNormalized.serviceProfileAttributes",
                                          "tarn.ServiceProfileSetNormalized.binding",
                                          "tarn.Rule.protocol",
                                          "tarn.Rule.fromAddress",
                                          "tarn.Rule.toAddress",
                                          "tarn.FlowConfiguration.aggregation"};
  EXPECT_EQ(fieldNames(singularMessage), expected);
}

// A tag is the field number shifted left by three bits plus the wire type, written seven bits to a
// byte. Number 15 gives at most 15 * 8 + 7 = 127 and fits one byte; 16 starts at 128 and needs
// two.
TEST(SchemaFields, TwoByteTagsOnlyOnFieldsSixteenToTwentyTwoOfRuleAndFlowRecord) {
  std::set<std::string> expected;
  // The names are taken from the schema by number, giving 7 * 2 = 14 entries. This pins which
  // messages use the high numbers, not what the fields are called.
  for (int n = 16; n <= 22; ++n) {
    expected.insert("tarn.Rule." +
                    std::string(tarn::Rule::descriptor()->FindFieldByNumber(n)->name()));
    expected.insert("tarn.FlowRecord." +
                    std::string(tarn::FlowRecord::descriptor()->FindFieldByNumber(n)->name()));
  }
  EXPECT_EQ(fieldNames([](const FieldDescriptor* f) { return f->number() >= 16; }), expected);
  // No number is above 22, so 22 fields mean that the numbers 1 to 22 are all in use without a
  // gap. The same goes for FlowRecord.
  EXPECT_EQ(tarn::Rule::descriptor()->field_count(), 22);
  EXPECT_EQ(tarn::FlowRecord::descriptor()->field_count(), 22);
}

// Both int32 and int64 travel as varints, so narrowing one of these would still parse and silently
// cut large values. A rule id of 4000000000, for example, does not fit 32 signed bits.
TEST(SchemaFields, SixtyFourBitNumbersAreExactlyTheseNineteen) {
  const std::set<std::string> expected = {"tarn.ServiceInstance.generationNumber",
                                          "tarn.ServiceProfile.generationNumber",
                                          "tarn.ServiceInstanceSet.generationNumber",
                                          "tarn.ServiceProfileSet.generationNumber",
                                          "tarn.ServiceProfileNormalized.generationNumber",
                                          "tarn.ServiceProfileSetNormalized.generationNumber",
                                          "tarn.Container.generationNumber",
                                          "tarn.RuleSet.generationNumber",
                                          "tarn.SpoofguardSet.generationNumber",
                                          "tarn.Response.generationNumber",
                                          "tarn.pelkEvent.timestamp",
                                          "tarn.FlowRecord.startTime",
                                          "tarn.FlowRecord.endTime",
                                          "tarn.FlowRecord.ruleId",
                                          "tarn.FlowRecord.inPkts",
                                          "tarn.FlowRecord.outPkts",
                                          "tarn.FlowRecord.inBytes",
                                          "tarn.FlowRecord.outBytes",
                                          "tarn.FlowRecord.flowId"};
  auto int64Field = [](const FieldDescriptor* f) {
    return f->type() == FieldDescriptor::TYPE_INT64;
  };
  EXPECT_EQ(fieldNames(int64Field), expected);
  // Every other number is int32; no unsigned, fixed, zigzag or floating type.
  for (const FieldDescriptor* f : allFields()) {
    // The other number types encode differently: sint32 writes -1 as the single byte 1, while
    // int32 takes ten bytes for it. A changed type would make peers misread each other.
    const auto type = f->type();
    EXPECT_TRUE(type == FieldDescriptor::TYPE_INT32 || type == FieldDescriptor::TYPE_INT64 ||
                type == FieldDescriptor::TYPE_BOOL || type == FieldDescriptor::TYPE_ENUM ||
                type == FieldDescriptor::TYPE_STRING || type == FieldDescriptor::TYPE_BYTES ||
                type == FieldDescriptor::TYPE_MESSAGE)
        << f->full_name();
  }
}

// Without declared defaults an unset number reads as 0, a text as empty and an enumeration as its
// first declared value. An unset FlowStatus therefore reads as FLOWS_STATUS_OK, so a reader that
// needs to know must ask whether the field is present.
TEST(SchemaFields, DeclareNoDefaultNoOptionAndNoRepeatedNumber) {
  for (const FieldDescriptor* f : allFields()) {
    SCOPED_TRACE(f->full_name());
    EXPECT_FALSE(f->has_default_value());
    // An empty options message means that nothing such as packed or deprecated is set on the
    // field.
    EXPECT_EQ(f->options().ByteSizeLong(), 0u);
    EXPECT_FALSE(f->is_packed());
    // Packing exists only for repeated numbers, booleans and enumerations. With repeated fields
    // limited to strings and messages, the question of packed or unpacked encoding does not arise.
    if (f->is_repeated()) {
      EXPECT_TRUE(f->type() == FieldDescriptor::TYPE_STRING ||
                  f->type() == FieldDescriptor::TYPE_MESSAGE);
    }
  }
}

// Lookup by name distinguishes case, and code that goes through descriptors depends on the exact
// spelling. The cases cover names that break the usual pattern: a C++ keyword, an underscore,
// leading capitals and the two spellings of vnicId.
TEST(SchemaFields, NamesKeepTheirDeclaredCase) {
  struct NameCase {
    const Descriptor* message;
    const char* field;
    int number;
  };
  const NameCase cases[] = {
      {tarn::Rule::descriptor(), "default", 13},
      {tarn::Rule::descriptor(), "dscp_markings", 22},
      {tarn::GlobalConfiguration::descriptor(), "L3RuleOptimize", 1},
      {tarn::GlobalConfiguration::descriptor(), "L2RuleOptimize", 2},
      {tarn::GlobalConfiguration::descriptor(), "ShareContainer", 4},
      {tarn::VnicIPList::descriptor(), "vnicid", 2},
      {tarn::ClearDiscoveredVnicIP::descriptor(), "vnicId", 2},
      {tarn::FlowRecord::descriptor(), "vnicId", 2},
  };
  for (const NameCase& c : cases) {
    const FieldDescriptor* f = c.message->FindFieldByName(c.field);
    // Must stop here on a miss, since the next line dereferences the field.
    ASSERT_NE(f, nullptr) << c.message->name() << "." << c.field;
    EXPECT_EQ(f->number(), c.number) << c.field;
  }
  // The two messages spell this field differently. Each must reject the other's spelling, so
  // bringing them into line would be noticed here.
  EXPECT_EQ(tarn::VnicIPList::descriptor()->FindFieldByName("vnicId"), nullptr);
  EXPECT_EQ(tarn::ClearDiscoveredVnicIP::descriptor()->FindFieldByName("vnicid"), nullptr);
  tarn::Rule rule;
  // "default" is a C++ keyword, so the generated accessors carry a trailing underscore while the
  // schema name stays as it is.
  rule.set_default_(true);
  EXPECT_TRUE(rule.default_());
  tarn::GlobalConfiguration global;
  // C++ accessors are all lower case whatever the schema says: L3RuleOptimize becomes
  // l3ruleoptimize. A change of case alone would compile unnoticed, which is why the table above
  // checks the names through the descriptor.
  global.set_l3ruleoptimize(true);
  global.set_sharecontainer(true);
  EXPECT_TRUE(global.l3ruleoptimize() && global.sharecontainer());
}

}  // namespace
