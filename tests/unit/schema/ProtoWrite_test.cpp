// The library's one writer of schema messages refuses an incomplete message
// instead of aborting (debug runtime) or writing unparseable bytes (release).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWProtoWrite.h"

using namespace QrelFirewall;

namespace {

// Sets every field that the writer requires of a record. The rule id exceeds 2147483647, the
// largest signed 32-bit value, so it survives only in a 64-bit field.
tarn::FlowRecord completeRecord() {
  tarn::FlowRecord record;
  record.set_rectype(tarn::FlowRecord::ACTIVE_FLOW);
  record.set_vnicid("f0e1d2c3-0000-4000-8000-0000000000aa.000");
  record.set_direction(tarn::FlowRecord::VNIC_AS_SOURCE);
  record.set_ruleid(4000000000LL);
  record.set_ethertype(2048);
  return record;
}

// The page holds its own copy, so later changes to the record do not reach it.
tarn::FlowRecords pageOf(const tarn::FlowRecord& record) {
  tarn::FlowRecords page;
  page.set_hostid("host-7");
  page.set_count(1);
  page.set_status(tarn::FLOWS_STATUS_OK);
  *page.add_records() = record;
  return page;
}

// The second message is complete on its own level and lacks a value only inside its record, so the
// check has to descend into nested messages.
TEST(ProtoWrite, IncompleteMessagesAreRefusedAndNothingIsWritten) {
  tarn::DFWThresholds noType;
  noType.set_configurecpupercent(90);
  tarn::FlowRecord noDirection = completeRecord();
  noDirection.clear_direction();
  const tarn::FlowRecords pageWithIncompleteRecord = pageOf(noDirection);

  // Both pointers are cast to the common base because a braced list needs one element type.
  for (const google::protobuf::MessageLite* message :
       {static_cast<const google::protobuf::MessageLite*>(&noType),
        static_cast<const google::protobuf::MessageLite*>(&pageWithIncompleteRecord)}) {
    SCOPED_TRACE(message->GetTypeName());
    // Text that is already there reveals a writer that clears the string before it refuses.
    std::string out = "kept";
    EXPECT_FALSE(SerializeCompleteToString(*message, &out));
    EXPECT_EQ(out, "kept");
    std::ostringstream stream;
    EXPECT_FALSE(SerializeCompleteToOstream(*message, &stream));
    EXPECT_TRUE(stream.str().empty());
  }
}

TEST(ProtoWrite, CompleteMessagesAreWrittenAndReadBack) {
  const tarn::FlowRecords page = pageOf(completeRecord());
  // The string writer must replace old content, while the stream writer below must append after
  // "head:". Their message bytes have to be equal.
  std::string out = "replaced";
  ASSERT_TRUE(SerializeCompleteToString(page, &out));
  tarn::FlowRecords back;
  ASSERT_TRUE(back.ParseFromString(out));
  EXPECT_EQ(back.records(0).ruleid(), 4000000000LL);

  std::ostringstream stream;
  stream << "head:";
  ASSERT_TRUE(SerializeCompleteToOstream(page, &stream));
  EXPECT_EQ(stream.str(), "head:" + out);
}

// The page is complete, so false can only come from the state of the stream.
TEST(ProtoWrite, AFailedStreamIsReported) {
  const tarn::FlowRecords page = pageOf(completeRecord());
  std::ostringstream stream;
  stream.setstate(std::ios::badbit);
  EXPECT_FALSE(SerializeCompleteToOstream(page, &stream));
}

}  // namespace
