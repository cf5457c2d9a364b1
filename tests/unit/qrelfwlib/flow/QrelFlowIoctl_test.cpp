// The flow requests against an in-process host: the two phases of request
// 22 with their counts and buffer, the configuration and collection blocks,
// and the failures.
#include "flow/QrelFlowIoctl.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "../support/LogCapture.h"
#include "byteorder/ByteOrder.h"
#include "platform/RecordingHost_testutil.h"
#include "qrelfw/FWFilterRecord.h"
#include "qrelfw/FWFlowExclusion.h"
#include "qrelfw/FWFlowRequests.h"
#include "qrelfw/FWPyxPort.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
namespace LE = ByteOrder::LE;

namespace {

// The three counts of one reply. Their sum is the number of records, so tests can spread a total
// over them or make the sum overflow.
struct Counts {
  uint32_t active, inactive, drop;
};

void putCounts(Platform::DeviceCall& call, Counts c) {
  LE::put32(call.block.data(), FlowQuery::kActiveCount, c.active);
  LE::put32(call.block.data(), FlowQuery::kInactiveCount, c.inactive);
  LE::put32(call.block.data(), FlowQuery::kDropCount, c.drop);
}

// Answers phase 1 with `first`, phase 2 with `second`, numbering each record
// of the buffer by its position in the record's start-time field.
void answerFlows(RecordingHost& host, Counts first, Counts second) {
  // The counts are captured by value because the host calls this after answerFlows has returned.
  host.answer = [first, second](Platform::DeviceCall& call) {
    if (LE::get8(call.block.data(), FlowQuery::kPhase) == FlowQuery::kPhaseCounts) {
      putCounts(call, first);
      return;
    }
    putCounts(call, second);
    auto& buffer = call.buffers.at(0);
    // Records start after the header, and only whole ones are numbered. A 1004-byte buffer has
    // them at 20, 266, 512 and 758, with start times 100 to 103.
    for (size_t off = FlowQuery::kBufferHeader, i = 0; off + FWFlowRecord_t::kSize <= buffer.size();
         off += FWFlowRecord_t::kSize, ++i)
      LE::put32(buffer.data(), off + FlowRecord::kStartTime, static_cast<uint32_t>(100 + i));
  };
}

// Phase 1 asks for counts with no buffer, and phase 2 fetches into a buffer sized from them. The
// counts 2 + 1 + 1 make four records.
TEST(QrelFlowIoctl, ReadsRecordsInTwoPhasesWithAnExactBuffer) {
  RecordingHost host;
  answerFlows(host, {2, 1, 1}, {2, 1, 1});
  CQrelFlowIoctl channel;
  FWFlowRecord_t* records = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(FW_STATUS_OK,
            channel.getFlows("50 3a 1c", 7, "nic-7-eth0-ostrel-sfw.2", &records, &count));
  ASSERT_EQ(2u, host.calls.size());
  EXPECT_EQ("/dev/qrel", host.lastPath);
  const auto& counts = host.calls[0];
  EXPECT_EQ(kReqFlowRecords, counts.request);
  EXPECT_EQ(kReqFlowRecords, LE::get32(counts.header.data(), 0));
  EXPECT_EQ(FlowQuery::kSize, LE::get32(counts.header.data(), 8));
  const uint8_t* block = counts.block.data();
  EXPECT_EQ("nic-7-eth0-ostrel-sfw.2", LE::getText(block, FlowQuery::kFilterName, 100));
  pyx_port_t port;
  // The port lies inside the request block, so it is copied out before its accessors can check the
  // id, index and type.
  std::memcpy(port.raw, block + FlowQuery::kPort, pyx_port_t::kSize);
  EXPECT_EQ("50 3a 1c", port.id());
  EXPECT_EQ("", port.agent());
  EXPECT_EQ(7u, port.index());
  EXPECT_EQ(uint32_t{pyx_port_t::kVnic}, port.type());
  EXPECT_EQ(1, block[FlowQuery::kPhase]);
  EXPECT_EQ(0, block[FlowQuery::kKeep]);
  // A zero size and an empty buffer mark this as the counting request.
  EXPECT_EQ(0u, LE::get32(block, FlowQuery::kBufferSize));
  EXPECT_TRUE(counts.buffers.at(0).empty());

  const auto& fetch = host.calls[1];
  EXPECT_EQ(2, fetch.block[FlowQuery::kPhase]);
  // Four records of 246 bytes plus the 20-byte header make 1004, with no slack for flows that
  // appear between the phases.
  EXPECT_EQ(4u * 246 + 20, LE::get32(fetch.block.data(), FlowQuery::kBufferSize));
  EXPECT_EQ(4u * 246 + 20, fetch.buffers.at(0).size());
  ASSERT_EQ(4u, count);
  // The first record must read 100, which holds only if the returned pointer skips the header.
  for (uint32_t i = 0; i < count; ++i)
    EXPECT_EQ(100 + i, LE::get32(records[i].raw, FlowRecord::kStartTime));
}

TEST(QrelFlowIoctl, CountsOfTheSecondPhaseAreBoundedByTheBuffer) {
  struct Case {
    Counts second;
    uint32_t expected;
  };
  // Phase 1 reports three records, so the buffer has room for three. A smaller second count is
  // taken as it is, while 27 is cut to 3. The last case adds up to 0x200000000, whose low 32 bits
  // are 0, so a 32-bit sum would give 0 instead of the expected 3.
  for (const Case& c : {Case{{1, 0, 0}, 1u}, Case{{3, 0, 0}, 3u}, Case{{9, 9, 9}, 3u},
                        Case{{0xFFFFFFFF, 0xFFFFFFFF, 2}, 3u}}) {
    RecordingHost host;
    answerFlows(host, {1, 1, 1}, c.second);
    CQrelFlowIoctl channel;
    FWFlowRecord_t* records = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(FW_STATUS_OK, channel.getFlows("v", 1, "f", &records, &count));
    EXPECT_EQ(c.expected, count);
  }
}

TEST(QrelFlowIoctl, NoRecordsNeedNoSecondRequest) {
  RecordingHost host;
  // The second answer would report five records, so a needless fetch would show up in the results.
  answerFlows(host, {0, 0, 0}, {5, 0, 0});
  CQrelFlowIoctl channel;
  FWFlowRecord_t* records = nullptr;
  // The 77 is a marker: with nothing to read, the call returns OK and leaves both outputs as the
  // caller set them, so callers must initialise them.
  uint32_t count = 77;
  EXPECT_EQ(FW_STATUS_OK, channel.getFlows("v", 1, "f", &records, &count));
  EXPECT_EQ(1u, host.calls.size());
  EXPECT_EQ(77u, count);
  EXPECT_EQ(nullptr, records);
}

TEST(QrelFlowIoctl, CountsBeyondWhatTheBufferLengthHoldsAreRefused) {
  // The first case overflows a 32-bit sum. The second sums to exactly 2^32, which would wrap to 0
  // and pass for no flows. The third fits as a count, but 17459852 * 246 = 4295123592 bytes is
  // past 2^32. Each must be refused after phase 1, before a buffer is requested.
  for (const Counts c : {Counts{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                         Counts{0x80000000, 0x80000000, 0}, Counts{17459852, 0, 0}}) {
    RecordingHost host;
    answerFlows(host, c, c);
    LogCapture log;
    CQrelFlowIoctl channel;
    FWFlowRecord_t* records = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(FW_STATUS_IOCTL_FAILED, channel.getFlows("v", 1, "f", &records, &count));
    EXPECT_EQ(1u, host.calls.size());
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(log.contains("[ERROR] invalid flow record count"));
  }
}

TEST(QrelFlowIoctl, AFailingRequestLogsItsErrorNumberAndGives19) {
  for (int failingCall : {0, 1}) {
    RecordingHost host;
    host.answer = [&host, failingCall](Platform::DeviceCall& call) {
      // The host has already stored the current call when it asks for an answer, so size minus one
      // is this call's index. With failingCall 1, phase 1 reports one record and the fetch then
      // fails.
      if (static_cast<int>(host.calls.size()) - 1 == failingCall) {
        call.result = -1;
        call.error = EPERM;
        return;
      }
      putCounts(call, {1, 0, 0});
    };
    LogCapture log;
    CQrelFlowIoctl channel;
    FWFlowRecord_t* records = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(FW_STATUS_IOCTL_FAILED, channel.getFlows("v", 1, "f", &records, &count));
    EXPECT_TRUE(log.contains("[ERROR] ioctl failed, errno=1\n"));
    // The output pointer stays null even when phase 2 fails after a buffer was needed.
    EXPECT_EQ(nullptr, records);
  }
}

TEST(QrelFlowIoctl, AMissingDeviceThrowsWithItsPath) {
  RecordingHost host;
  try {
    // The device is opened in the constructor, so a bad path shows up here as an exception and not
    // as a status from a later request.
    CQrelFlowIoctl channel("/dev/missing");
    FAIL() << "opened a missing device";
  } catch (const CCannotOpenDevException& e) {
    EXPECT_EQ(FW_STATUS_CANNOT_LOAD_FILE, e.getCode());
    EXPECT_NE(std::string(e.what()).find("/dev/missing"), std::string::npos);
  }
}

TEST(QrelFlowIoctl, ExclusionAttachesTheRecordOnlyWhenItsFlagsAreSet) {
  RecordingHost host;
  CQrelFlowIoctl channel;
  uint8_t record[FWFlowExclusion_t::kSize] = {};
  // The flags word at offset 0 decides whether the record is attached; the byte at offset 8 gives
  // it some content to compare.
  LE::put32(record, 0, 0x5);
  LE::put8(record, 8, 1);
  const auto* words = reinterpret_cast<const uint32_t*>(static_cast<const void*>(record));
  LogCapture log;
  ScopedLevel level(FW_LOG_FLOW, 1);
  EXPECT_EQ(FW_STATUS_OK, channel.setFlowExclusion("filter-a", words));
  // A null record counts as flags 0, and a null name goes out as empty text but is logged as None.
  EXPECT_EQ(FW_STATUS_OK, channel.setFlowExclusion(nullptr, nullptr));
  ASSERT_EQ(2u, host.calls.size());
  const auto& with = host.calls[0];
  EXPECT_EQ(kReqSetFlowConfig, with.request);
  EXPECT_EQ(FlowConfig::kSize, LE::get32(with.header.data(), 8));
  EXPECT_EQ("filter-a", LE::getText(with.block.data(), 0, 100));
  EXPECT_EQ(FWFlowExclusion_t::kSize, LE::get32(with.block.data(), FlowConfig::kDataLength));
  EXPECT_EQ(std::vector<uint8_t>(record, record + sizeof record), with.buffers.at(0));
  const auto& without = host.calls[1];
  EXPECT_EQ("", LE::getText(without.block.data(), 0, 100));
  EXPECT_EQ(0u, LE::get32(without.block.data(), FlowConfig::kDataLength));
  // With no flags set, both the length and the data pointer are zero, so the block refers to no
  // record at all.
  EXPECT_EQ(0u, LE::get64(without.block.data(), FlowConfig::kData));
  EXPECT_TRUE(log.contains("Flow exclusion Flag 0x5 was set for filter filter-a.\n\n"));
  EXPECT_TRUE(log.contains("Flow exclusion Flag 0x0 was set for filter None.\n\n"));
}

TEST(QrelFlowIoctl, CollectionFlagsTravelInAFilterRecord) {
  RecordingHost host;
  CQrelFlowIoctl channel;
  // The name is longer than its 100-byte field, so it must be cut to 99 characters to leave room
  // for the terminator.
  const std::string longName(120, 'n');
  EXPECT_EQ(FW_STATUS_OK, channel.setFlowCollection(longName.c_str(), 0x3));
  ASSERT_EQ(1u, host.calls.size());
  const auto& call = host.calls[0];
  EXPECT_EQ(kReqSetFlowCollection, call.request);
  EXPECT_EQ(FilterRecord::kSize, LE::get32(call.block.data(), FlowConfig::kDataLength));
  const auto& filter = call.buffers.at(0);
  ASSERT_EQ(FilterRecord::kSize, filter.size());
  EXPECT_EQ(std::string(99, 'n'), LE::getText(filter.data(), FilterRecord::kName, 100));
  EXPECT_EQ(0x3u, LE::get32(filter.data(), FilterRecord::kFlowFlags));
  // The 99 name bytes and the single non-zero byte of 0x3 make 100, which proves that the rest of
  // the record is zero.
  size_t nonZero = 0;
  for (uint8_t b : filter) nonZero += b != 0;
  EXPECT_EQ(99u + 1, nonZero);
}

TEST(QrelFlowIoctl, ConfigurationBlocksGoAsTheCallerFilledThem) {
  RecordingHost host;
  host.answer = [](Platform::DeviceCall& call) {
    if (call.request == kReqGetFlowConfig) LE::put32(call.block.data(), FlowConfig::kFlags, 1);
  };
  CQrelFlowIoctl channel;
  // A null block is refused before the device is reached, so no call is recorded.
  EXPECT_EQ(FW_STATUS_INVALID_ARGUMENT, channel.setFlowConfig(nullptr));
  EXPECT_EQ(FW_STATUS_INVALID_ARGUMENT, channel.getFlowConfig(nullptr));
  EXPECT_TRUE(host.calls.empty());
  // The caller provides the room for the exclusions. The block carries just its length and
  // address, so the vector must stay alive and unresized through the requests below.
  std::vector<uint8_t> exclusions(FlowConfig::kExclusionSlots * FWFlowExclusion_t::kSize);
  uint8_t block[FlowConfig::kSize] = {};
  LE::put32(block, FlowConfig::kDataLength, static_cast<uint32_t>(exclusions.size()));
  LE::putPtr(block, FlowConfig::kData, exclusions.data());
  EXPECT_EQ(FW_STATUS_OK, channel.getFlowConfig(block));
  // The reply lands in the caller's own block, so the same block can be sent straight back with
  // setFlowConfig.
  EXPECT_EQ(1u, LE::get32(block, FlowConfig::kFlags));
  EXPECT_EQ(exclusions.size(), host.calls.at(0).buffers.at(0).size());
  EXPECT_EQ(FW_STATUS_OK, channel.setFlowConfig(block));
  EXPECT_EQ(kReqSetFlowConfig, host.calls.at(1).request);

  host.answer = [](Platform::DeviceCall& call) { call.result = -1, call.error = EIO; };
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, channel.setFlowConfig(block));
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, channel.getFlowConfig(block));
  EXPECT_EQ(FW_STATUS_IOCTL_FAILED, channel.setFlowCollection("f", 0));
}

}  // namespace
