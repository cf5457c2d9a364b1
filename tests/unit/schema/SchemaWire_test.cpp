// The wire check that does not trust the schema: protoc encodes each text
// fixture, the raw decoding of its bytes (field numbers and values only) must
// equal a golden written from the message tables, and the generated classes
// must read those bytes back and write them unchanged.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SchemaFixtures.h"
#include "lib/qrelfwlib/tarn.pb.h"

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using namespace QrelFirewall::testing;

namespace {

// How many times each field was seen set, over every message reached.
void countSetFields(const Message& message, std::map<std::string, int>* seen) {
  const Reflection* reflection = message.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  reflection->ListFields(message, &fields);
  for (const FieldDescriptor* field : fields) {
    // A list counts once per element, a present singular field once.
    const int n = field->is_repeated() ? reflection->FieldSize(message, field) : 1;
    (*seen)[field->full_name()] += n;
    if (field->type() != FieldDescriptor::TYPE_MESSAGE) {
      continue;
    }
    if (field->is_repeated()) {
      for (int i = 0; i < n; ++i) {
        countSetFields(reflection->GetRepeatedMessage(message, field, i), seen);
      }
    } else {
      // Recursion adds to the same map, so a field's count covers all places where its message
      // type occurs.
      countSetFields(reflection->GetMessage(message, field), seen);
    }
  }
  // A field whose number or wire type disagrees with the schema is not a parse error but ends up
  // among the unknown fields, so they must be empty at every level.
  EXPECT_EQ(reflection->GetUnknownFields(message).field_count(), 0) << message.GetTypeName();
}

TEST(SchemaWire, RawDecodingOfEveryFixtureEqualsItsGolden) {
  const auto names = schemaFixtureNames();
  // Without fixtures the loop would compare nothing and pass.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_EQ(fixtureRawDecoding(name), fixtureGolden(name)) << name;
  }
}

TEST(SchemaWire, EveryFixtureParsesCompleteAndReserialisesByteIdentical) {
  for (const std::string& name : schemaFixtureNames()) {
    SCOPED_TRACE(name);
    const std::string bytes = fixtureBytes(name);
    auto message = newSchemaMessage(name);
    ASSERT_TRUE(message->ParseFromString(bytes));
    EXPECT_TRUE(message->IsInitialized());
    std::string again;
    ASSERT_TRUE(message->SerializeToString(&again));
    // Holds only if the fixture's bytes are already in the order in which the generated classes
    // write.
    EXPECT_EQ(again, bytes);
    // The size is computed separately from writing, and the two must agree.
    EXPECT_EQ(message->ByteSizeLong(), bytes.size());
    auto copy = newSchemaMessage(name);
    copy->CopyFrom(*message);
    // Shows that CopyFrom carries over everything that gets written.
    EXPECT_EQ(copy->SerializeAsString(), bytes);
  }
}

// Guards the other fixture tests: a field that no fixture sets would go unchecked by them. Counts
// are summed over all fixtures, so a new schema field fails here until one of them sets it.
TEST(SchemaWire, FixturesSetEveryFieldOfEveryMessageAndRepeatEachListTwice) {
  std::map<std::string, int> seen;
  for (const std::string& name : schemaFixtureNames()) {
    auto message = newSchemaMessage(name);
    ASSERT_TRUE(message->ParseFromString(fixtureBytes(name))) << name;
    countSetFields(*message, &seen);
  }
  const auto* file = tarn::Rule::descriptor()->file();
  for (int m = 0; m < file->message_type_count(); ++m) {
    const Descriptor* type = file->message_type(m);
    for (int f = 0; f < type->field_count(); ++f) {
      const FieldDescriptor* field = type->field(f);
      const int wanted = field->is_repeated() ? 2 : 1;
      // Indexing the map inserts 0 for a field never seen, so it fails with its name instead of
      // being skipped.
      EXPECT_GE(seen[field->full_name()], wanted) << field->full_name();
    }
  }
}

// Spot checks that the generated accessors see what the tables say the
// bytes carry: the 64-bit numbers above 2^31 and names as declared.
TEST(SchemaWire, GeneratedAccessorsReadTheFixtureValues) {
  tarn::FlowRecords records;
  ASSERT_TRUE(records.ParseFromString(fixtureBytes("FlowRecords")));
  // An assertion, because the next line indexes the list.
  ASSERT_EQ(records.records_size(), 2);
  const tarn::FlowRecord& first = records.records(0);
  EXPECT_EQ(first.rectype(), tarn::FlowRecord::REJECT_PACKET);
  EXPECT_EQ(first.direction(), tarn::FlowRecord::VNIC_AS_DESTINATION);
  // Above the signed 32-bit maximum of 2147483647; cut to 32 bits it would read as -294967296.
  EXPECT_EQ(first.ruleid(), 4000000000LL);
  EXPECT_EQ(first.inpkts(), 5000000001LL);
  // Close to the signed 64-bit maximum and odd, so even a detour through double would lose the
  // final 1.
  EXPECT_EQ(first.flowid(), 9000000000000000001LL);
  EXPECT_EQ(records.status(), tarn::FLOWS_DURATION_EXCEEDED);

  tarn::ServiceProfileSet set;
  ASSERT_TRUE(set.ParseFromString(fixtureBytes("ServiceProfileSet")));
  const tarn::Rule& rule = set.serviceprofiles(0).rulesets(0).rule(0);
  EXPECT_TRUE(rule.default_());
  EXPECT_EQ(rule.dscp_markings(), 46);
  EXPECT_EQ(rule.aftype(), tarn::AFTYPE_INET6);
  // Compared as two raw bytes with an explicit length; b4 on its own is not valid UTF-8.
  EXPECT_EQ(rule.protocol().tcpoptions(0).value(), std::string("\x05\xb4", 2));
  EXPECT_EQ(set.containerset().action(), tarn::UPDATE);

  tarn::pelkEvent event;
  ASSERT_TRUE(event.ParseFromString(fixtureBytes("pelkEvent")));
  EXPECT_EQ(event.timestamp(), 4102444800LL);
  EXPECT_EQ(event.metadata(0).key(), "version");

  tarn::GlobalConfiguration global;
  ASSERT_TRUE(global.ParseFromString(fixtureBytes("GlobalConfiguration")));
  EXPECT_TRUE(global.has_l2ruleoptimize());
  // Present yet false: together with the line above, this tells an explicit false from an unset
  // field.
  EXPECT_FALSE(global.l2ruleoptimize());
  EXPECT_TRUE(global.l3ruleoptimize());
}

}  // namespace
