// The simulated filter-table device: deletes take back only entries handed
// out by a get, whole and well formed, or nothing at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "model/SimHost.h"

using namespace Sim;
using Platform::DeviceCall;

namespace {

// Exercises the filter-table requests of a simulated host that holds two include entries for agent
// ag. The fixture loads a fresh host for each test, and the helpers pack a request block plus, for
// get and delete, a data buffer into a DeviceCall. Deletes feed on the bytes an earlier get
// returned, so no test spells out how an entry is encoded.
const char* kHost = R"({"filterTables": {"ag": {"include": [{"type": 5, "switch": "s1"},
  {"type": 6}], "exclude": []}}})";

// The block is zero-filled, which also ends the agent's name; the length word takes its last four
// bytes, 48 to 51. An empty buffer leaves the address at 40 as zero.
DeviceCall dataRequest(uint32_t request, const char* agent, std::vector<uint8_t> buffer,
                       uint32_t length) {
  DeviceCall call;
  call.request = request;
  call.hasBlock = true;
  call.block.assign(52, 0);
  std::memcpy(call.block.data(), agent, std::strlen(agent));
  std::memcpy(call.block.data() + 48, &length, 4);
  if (!buffer.empty()) call.block[40] = 0x10;  // the buffer's address: any but 0
  call.buffers.push_back(std::move(buffer));
  return call;
}

uint32_t get32(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

class FilterTables : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kHost)); }
  std::vector<uint8_t> getInclude(uint32_t capacity) {
    DeviceCall get = dataRequest(9, "ag", std::vector<uint8_t>(capacity, 0), capacity);
    host.deviceRequest("/dev/portsifttbl", get);
    EXPECT_EQ(get.result, 0);
    std::vector<uint8_t> out = get.buffers[0];
    // The device lowers the length word to what it wrote, so the unused tail is cut off here.
    out.resize(get32(get.block, 48));
    return out;
  }
  int deleteInclude(std::vector<uint8_t> entries) {
    // The length has to be read before the vector is moved into the call.
    uint32_t len = static_cast<uint32_t>(entries.size());
    DeviceCall del = dataRequest(7, "ag", std::move(entries), len);
    host.deviceRequest("/dev/portsifttbl", del);
    return del.result < 0 ? del.error : 0;
  }
  SimHost host;
};

TEST_F(FilterTables, GetFillsWholeEntriesAndLowersTheLength) {
  EXPECT_EQ(getInclude(100).size(), 9u);
  EXPECT_EQ(getInclude(7).size(), 6u) << "the second entry did not fit and was not started";
}

TEST_F(FilterTables, DeleteRefusesWhatTheTableDoesNotHold) {
  std::vector<uint8_t> entries = getInclude(100);
  std::vector<uint8_t> padded = entries;
  padded.resize(entries.size() + 6, 0);  // a zeroed tail reads as empty entries
  // With 9 bytes held, this leaves the whole 6-byte entry and 2 of the other's 3 bytes.
  std::vector<uint8_t> cut(entries.begin(), entries.end() - 1);
  EXPECT_EQ(deleteInclude(padded), EINVAL);
  EXPECT_EQ(deleteInclude(cut), EINVAL);
  EXPECT_EQ(getInclude(100).size(), 9u) << "a refused delete removes nothing";
  EXPECT_EQ(deleteInclude(entries), 0);
  EXPECT_TRUE(getInclude(100).empty());
}

TEST_F(FilterTables, AnAgentWithoutTablesIsNotFound) {
  DeviceCall size;
  size.request = 8;
  size.hasBlock = true;
  size.block.assign(44, 0);
  std::memcpy(size.block.data(), "other", 5);
  host.deviceRequest("/dev/portsifttbl", size);
  EXPECT_EQ(size.result, -1);
  EXPECT_EQ(size.error, ENOENT);
}

}  // namespace
