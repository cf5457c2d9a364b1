// Every row of the request table, driven through the seam to an in-process
// host: exactly the block and the buffers it names travel, and what comes
// back never exceeds a length the caller gave.
#include "platform/RequestTable.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/RecordingHost_testutil.h"

using namespace Platform;

namespace Platform {

// A row prints as its name, not as the bytes of the structure (with a
// pointer among them).
void PrintTo(const RequestLayout& row, std::ostream* os) {
  *os << row.what;
}

}  // namespace Platform

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;

const char* pathOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Qrel:
      return "/dev/qrel";
    case DeviceKind::Portsift:
      return "/dev/portsifttbl";
    case DeviceKind::Vsock:
      return "/dev/vsock";
    default:
      return "/dev/unknown";
  }
}

void put32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
void put64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}
uint64_t get64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

class RequestRow : public ::testing::TestWithParam<RequestLayout> {};

TEST_P(RequestRow, MarshalsBlockAndBuffersWithinTheirLengths) {
  const RequestLayout& row = GetParam();
  // Installed, the in-process host answers even where the machine has the
  // device itself.
  RecordingHost host;

  // The block and its buffer sit inside guard bytes that must never change.
  std::vector<uint8_t> blockArea(row.blockSize + kGuardBytes, kGuard);
  uint8_t* block = blockArea.data();
  std::memset(block, 0x11, row.blockSize);
  constexpr uint32_t kBufLen = 700;
  std::vector<uint8_t> bufArea(kBufLen + kGuardBytes, kGuard);
  std::memset(bufArea.data(), 0x22, kBufLen);
  for (uint32_t i = 0; i < row.bufferCount; ++i) {
    put64(block + row.buffers[i].ptrOffset, reinterpret_cast<uintptr_t>(bufArea.data()));
    put32(block + row.buffers[i].lenOffset, kBufLen);
  }

  uint8_t header[kIoctlHeaderSize] = {};
  put32(header + kHeaderLengthOffset, row.blockSize);
  put64(header + kHeaderDataOffset, reinterpret_cast<uintptr_t>(block));

  // The host fills everything it was given and scribbles over pointer fields.
  host.answer = [&](DeviceCall& call) {
    if (call.header.size() == kIoctlHeaderSize) put32(call.header.data() + kHeaderStatusOffset, 77);
    std::memset(call.block.data(), 0x33, call.block.size());
    for (auto& b : call.buffers) std::memset(b.data(), 0x44, b.size());
    call.result = 0;
  };

  int fd = deviceOpen(pathOf(row.device), O_RDWR);
  ASSERT_GE(fd, 0);
  void* arg = row.viaHeader ? static_cast<void*>(header) : static_cast<void*>(block);
  ASSERT_EQ(deviceRequest(fd, row.request, arg), 0);
  ASSERT_EQ(deviceClose(fd), 0);

  ASSERT_EQ(host.calls.size(), 1u);
  const DeviceCall& sent = host.calls[0];
  EXPECT_EQ(sent.request, row.request);
  EXPECT_EQ(sent.header.size(), row.viaHeader ? kIoctlHeaderSize : 0u);
  ASSERT_EQ(sent.block.size(), row.blockSize);
  // Every byte but the buffers' pointer and length fields (whose values are
  // addresses, which may hold any byte) travels as the caller wrote it.
  std::vector<bool> field(row.blockSize, false);
  for (uint32_t i = 0; i < row.bufferCount; ++i) {
    for (uint32_t k = 0; k < 8; ++k) field[row.buffers[i].ptrOffset + k] = true;
    for (uint32_t k = 0; k < 4; ++k) field[row.buffers[i].lenOffset + k] = true;
  }
  size_t plain = 0;
  for (size_t i = 0; i < sent.block.size(); ++i) plain += !field[i] && sent.block[i] == 0x11;
  EXPECT_EQ(plain, row.blockSize - 12 * row.bufferCount)
      << "the block travels as the caller wrote it";
  ASSERT_EQ(sent.buffers.size(), row.bufferCount);
  for (const auto& b : sent.buffers) {
    ASSERT_EQ(b.size(), kBufLen);
    EXPECT_EQ(b.front(), 0x22);
    EXPECT_EQ(b.back(), 0x22);
  }

  // Back in the caller's memory: the answer, within the lengths only.
  if (row.viaHeader) {
    EXPECT_EQ(header[kHeaderStatusOffset], 77);
  }
  for (size_t i = row.blockSize; i < blockArea.size(); ++i) {
    ASSERT_EQ(blockArea[i], kGuard) << i;
  }
  for (size_t i = kBufLen; i < bufArea.size(); ++i) {
    ASSERT_EQ(bufArea[i], kGuard) << i;
  }
  for (uint32_t i = 0; i < row.bufferCount; ++i) {
    EXPECT_EQ(get64(block + row.buffers[i].ptrOffset), reinterpret_cast<uintptr_t>(bufArea.data()))
        << "pointer fields keep the caller's address";
    EXPECT_EQ(bufArea[0], 0x44);
  }
}

// "qrel_15", "portsifttbl_3", "vsock_1976".
std::string rowName(DeviceKind device, uint32_t request) {
  const std::string path = pathOf(device);
  return path.substr(path.rfind('/') + 1) + "_" + std::to_string(request);
}

std::string layoutName(const ::testing::TestParamInfo<RequestLayout>& info) {
  return rowName(info.param.device, info.param.request);
}

INSTANTIATE_TEST_SUITE_P(AllRequests, RequestRow, ::testing::ValuesIn(layoutsBegin(), layoutsEnd()),
                         layoutName);

// The layouts as the records give them, written out independently of the
// table: a slipped size or offset there shows up here.
struct ExpectedRow {
  DeviceKind device;
  uint32_t request;
  bool viaHeader;
  uint32_t blockSize;
  int ptrOffset;  // -1: the block points to no buffer
  int lenOffset;
};

constexpr ExpectedRow kExpected[] = {
    {DeviceKind::Qrel, 1, true, 293, -1, -1},  // service instance record
    {DeviceKind::Qrel, 2, true, 293, -1, -1},
    {DeviceKind::Qrel, 3, true, 293, -1, -1},
    {DeviceKind::Qrel, 4, true, 48, 40, 36},  // instance query: id[32], count, length, pointer
    {DeviceKind::Qrel, 5, true, 48, 40, 36},
    {DeviceKind::Qrel, 8, true, 292, -1, -1},  // service profile record
    {DeviceKind::Qrel, 9, true, 292, -1, -1},
    {DeviceKind::Qrel, 10, true, 292, -1, -1},
    {DeviceKind::Qrel, 11, true, 116, 108, 104},  // profile query: filter[100], count, length, ptr
    {DeviceKind::Qrel, 12, true, 116, 108, 104},
    {DeviceKind::Qrel, 15, true, 112, 104, 100},  // switch port, message length, message address
    {DeviceKind::Qrel, 16, true, 30, -1, -1},     // GRE entry
    {DeviceKind::Qrel, 19, true, 112, -1, -1},    // 108-byte fixed part and the value after it
    {DeviceKind::Qrel, 20, true, 116, 108, 104},  // filter-list block
    {DeviceKind::Qrel, 21, true, 116, 108, 104},
    {DeviceKind::Qrel, 22, true, 226, 206, 202},  // flow request
    {DeviceKind::Qrel, 23, true, 100, -1, -1},    // agent name
    {DeviceKind::Qrel, 24, true, 100, -1, -1},
    {DeviceKind::Qrel, 25, true, 116, 108, 104},  // flow configuration and its exclusion records
    {DeviceKind::Qrel, 26, true, 116, 108, 104},
    {DeviceKind::Qrel, 27, true, 116, 108, 104},  // filter-list block naming one filter record
    {DeviceKind::Qrel, 28, true, 8, -1, -1},      // thresholds
    {DeviceKind::Qrel, 29, true, 8, -1, -1},
    {DeviceKind::Qrel, 30, true, 149, 141, 137},  // IP-discovery block
    {DeviceKind::Qrel, 31, true, 149, 141, 137},
    {DeviceKind::Qrel, 33, true, 149, 141, 137},
    {DeviceKind::Qrel, 34, true, 100, -1, -1},     // filter name
    {DeviceKind::Portsift, 2, false, 52, 40, 48},  // agent[40], buffer pointer, length
    {DeviceKind::Portsift, 3, false, 44, -1, -1},  // agent[40], size
    {DeviceKind::Portsift, 4, false, 52, 40, 48},
    {DeviceKind::Portsift, 7, false, 52, 40, 48},
    {DeviceKind::Portsift, 8, false, 44, -1, -1},
    {DeviceKind::Portsift, 9, false, 52, 40, 48},
    {DeviceKind::Vsock, 1976, false, 4, -1, -1},
    {DeviceKind::Vsock, 1977, false, 4, -1, -1},
};

void PrintTo(const ExpectedRow& want, std::ostream* os) {
  *os << rowName(want.device, want.request);
}

class ExpectedLayout : public ::testing::TestWithParam<ExpectedRow> {};

TEST_P(ExpectedLayout, TableRowMatchesTheRecord) {
  const ExpectedRow& want = GetParam();
  const RequestLayout* row = findLayout(want.device, want.request);
  ASSERT_NE(row, nullptr) << "no row for request " << want.request;
  EXPECT_EQ(row->viaHeader, want.viaHeader);
  EXPECT_EQ(row->blockSize, want.blockSize);
  if (want.ptrOffset < 0) {
    EXPECT_EQ(row->bufferCount, 0u);
  } else {
    ASSERT_EQ(row->bufferCount, 1u);
    EXPECT_EQ(row->buffers[0].ptrOffset, static_cast<uint32_t>(want.ptrOffset));
    EXPECT_EQ(row->buffers[0].lenOffset, static_cast<uint32_t>(want.lenOffset));
  }
}

std::string expectedName(const ::testing::TestParamInfo<ExpectedRow>& info) {
  return rowName(info.param.device, info.param.request);
}

INSTANTIATE_TEST_SUITE_P(Records, ExpectedLayout, ::testing::ValuesIn(kExpected), expectedName);

TEST(RequestTable, HasNoRowBeyondTheKnownRequests) {
  for (const RequestLayout* row = layoutsBegin(); row != layoutsEnd(); ++row) {
    bool known = false;
    for (const ExpectedRow& want : kExpected) {
      known = known || (want.device == row->device && want.request == row->request);
    }
    EXPECT_TRUE(known) << row->what << " (" << row->request << ")";
  }
}

TEST(RequestTable, KnowsTheDevicesByPath) {
  EXPECT_EQ(deviceKindOf("/dev/qrel"), DeviceKind::Qrel);
  EXPECT_EQ(deviceKindOf("/dev/portsifttbl"), DeviceKind::Portsift);
  EXPECT_EQ(deviceKindOf("/dev/vsock"), DeviceKind::Vsock);
  EXPECT_EQ(deviceKindOf("/pald/devices/char/vsock/vsock"), DeviceKind::Vsock);
  EXPECT_EQ(deviceKindOf("/dev/qrel2"), DeviceKind::Unknown);
  EXPECT_EQ(findLayout(DeviceKind::Qrel, 99), nullptr);
}

// The export-version block is longer than its header says: the value the
// kernel writes after the fixed part must come back.
TEST(RequestTable, ExportVersionValueBeyondHeaderLengthComesBack) {
  RecordingHost host;
  host.answer = [](DeviceCall& call) { put32(call.block.data() + 108, 5); };
  uint8_t block[112] = {};
  uint8_t header[kIoctlHeaderSize] = {};
  put32(header, 19);
  put32(header + kHeaderLengthOffset, 108);
  put64(header + kHeaderDataOffset, reinterpret_cast<uintptr_t>(block));
  int fd = deviceOpen("/dev/qrel", O_RDWR);
  ASSERT_EQ(deviceRequest(fd, 19, header), 0);
  deviceClose(fd);
  uint32_t v;
  std::memcpy(&v, block + 108, 4);
  EXPECT_EQ(v, 5u);
}

}  // namespace
