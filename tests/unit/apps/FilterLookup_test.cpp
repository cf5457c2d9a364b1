/*
 * Checks how an agent name is derived from a filter name, and how GetFilters asks the kernel for
 * its filters and fills a port from the one that matches. The lookup tests let a RecordingHost
 * stand in for the device: its answer hook plays the kernel, and its opens and calls show what was
 * requested. An ordinary lookup sends 0x14 for the number of records and then 0x15 with a buffer
 * for that many. The hook has to be in place before GetFilters runs.
 */
#include "FilterLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/CommandArgs_testutil.h"
#include "apps/NoLeakScanInChild_testutil.h"
#include "platform/RecordingHost_testutil.h"

using namespace Qrelioctl;

namespace {

struct AgentCase {
  std::string filter;
  bool ok;
  std::string agent;
};

TEST(GetAgentFromFilter, DerivesTheAgentOrFails) {
  // An ordinary name has its agent behind the third dash; leading dots are skipped and the next
  // dot ends it, so "...x.y" gives "x". Behind the shared address-set prefix, which matches in any
  // case, the rest is taken whole, dots included. An agent that comes out empty is a failure.
  const AgentCase cases[] = {
      {"nic-1234-eth0-ostrel-sfw.2", true, "ostrel-sfw"},
      {"nic-1-eth0-agent", true, "agent"},
      {"nic-1-eth0", false, ""},
      {"nic-1-eth0-", false, ""},
      {"nic-1-eth0-...", false, ""},
      {"nic-1-eth0-...x.y", true, "x"},
      {"nic-1-eth0-a-b.c", true, "a-b"},
      {"shared-addrset-filter-", false, ""},
      {"Shared-AddrSet-Filter-abc", true, "abc"},
      {"shared-addrset-filter-my.agent", true, "my.agent"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    char agent[100];
    // Filled with a non-zero byte so that a missing terminator is not hidden by zeroed memory.
    std::memset(agent, 'z', sizeof agent);
    int rc = GetAgentFromFilter(c.filter.c_str(), c.filter.size(), agent);
    EXPECT_EQ(rc, c.ok ? 0 : 1) << c.filter;
    if (c.ok) {
      EXPECT_STREQ(agent, c.agent.c_str()) << c.filter;
    }
  }
}

TEST(GetAgentFromFilter, LooksAtNoMoreThan99Characters) {
  std::string longAgent(120, 'a');
  std::string name = "nic-1-eth0-" + longAgent;
  char agent[100];
  ASSERT_EQ(GetAgentFromFilter(name.c_str(), name.size(), agent), 0);
  // The limit counts from the start of the filter name: "nic-1-eth0-" takes 11 of the 99
  // characters and leaves 88 of the 120 for the agent.
  EXPECT_EQ(std::strlen(agent), 99u - 11u);

  // The shared address-set prefix: the rest of the name, cut at 99.
  std::string shared = "shared-addrset-filter-" + longAgent;
  ASSERT_EQ(GetAgentFromFilter(shared.c_str(), shared.size(), agent), 0);
  // Here the 22 characters of the prefix do not count against the limit, so 99 of the 120 remain.
  EXPECT_EQ(std::strlen(agent), 99u);
}

TEST(GetFilters, SharedAddressSetPseudoFilterMakesNoRequest) {
  RecordingHost host;
  pyx_port_t port;
  port.clear();
  port.raw[99] = 0x70;  // bits the lookup must keep
  ASSERT_EQ(
      GetFilters(kLookupFilter, "ostrel-sfw", "SHARED-ADDRSET-FILTER-ostrel-sfw", &port, false), 0);
  // The port is made from the name and the agent alone, so the device is not even opened.
  EXPECT_EQ(host.opens, 0);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(port.id(), "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff");
  EXPECT_EQ(port.index(), 0xFFFFFFu);
  EXPECT_EQ(port.type(), 1u);
  // Only the low four bits of this byte may change; the test had set it to 0x70.
  EXPECT_EQ(port.raw[99] & 0xF0, 0x70);
  EXPECT_EQ(port.agent(), "ostrel-sfw");
}

// A kernel answering the count and list requests with the given records,
// claiming `listed` records in the list answer.
struct FilterKernel {
  // Each must be 642 bytes long, since that many are copied from it.
  std::vector<std::vector<uint8_t>> records;
  // Kept apart from records.size() so that the two answers can contradict each other.
  uint32_t listed = 0;

  void install(RecordingHost& host) {
    // The hook keeps a pointer to this object, which must outlive the calls. It also reads the
    // fields at each call, so a test can change them after install().
    host.answer = [this](Platform::DeviceCall& call) {
      if (call.request == 0x14) {
        uint32_t n = static_cast<uint32_t>(records.size());
        std::memcpy(call.block.data() + 100, &n, 4);
      } else if (call.request == 0x15) {
        auto& buf = call.buffers.at(0);
        // Only records that fit whole are copied: a third one needs a buffer of 1926 bytes.
        for (size_t i = 0; i < records.size() && (i + 1) * 642 <= buf.size(); ++i) {
          std::memcpy(buf.data() + i * 642, records[i].data(), 642);
        }
        std::memcpy(call.block.data() + 100, &listed, 4);
      }
    };
  }
};

std::vector<uint8_t> filterRecord(const std::string& name, const std::string& agent,
                                  const std::string& uuid, uint32_t vnicIndex) {
  std::vector<uint8_t> rec(642, 0);
  std::memcpy(rec.data(), name.data(), name.size());
  std::memcpy(rec.data() + 204, agent.data(), agent.size());
  // The UUID field ends where the index begins, 304 + 128 = 432, so a longer text is cut to keep
  // the index intact.
  std::memcpy(rec.data() + 304, uuid.data(), std::min<size_t>(uuid.size(), 128));
  std::memcpy(rec.data() + 432, &vnicIndex, 4);
  return rec;
}

TEST(GetFilters, LookupFillsThePortFromTheFirstMatchOfTheAgent) {
  RecordingHost host;
  FilterKernel kernel;
  const std::string uuid = "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff";
  const std::string longUuid = uuid + std::string(70, 'u');
  const std::string agent = "a" + std::string(40, 'g');
  const std::string agentUpper = "A" + std::string(40, 'G');
  // Two near misses come first, one with the wrong agent and one with the wrong name. The third
  // record matches in another case and must win over the exact match behind it.
  kernel.records = {
      filterRecord("nic-1-eth0-a.2", "other", "wrong agent", 1),
      filterRecord("nic-1-eth1-a.2", agent, "wrong name", 2),
      filterRecord("NIC-1-ETH0-A.2", agentUpper, longUuid, 0x7F000005),
      filterRecord("nic-1-eth0-a.2", agent, "second match", 6),
  };
  kernel.listed = 4;
  kernel.install(host);
  pyx_port_t port;
  port.clear();
  port.raw[99] = 0x50;
  ASSERT_EQ(GetFilters(kLookupFilter, agent.c_str(), "nic-1-eth0-a.2", &port, false), 0);
  // The text has 47 + 70 = 117 characters, of which the port keeps 63.
  EXPECT_EQ(port.id(), longUuid.substr(0, 63));
  EXPECT_EQ(port.index(), 5u) << "the low 24 bits of the vNIC index";
  EXPECT_EQ(port.type(), 1u);
  EXPECT_EQ(port.raw[99] & 0xF0, 0x50);
  // In lower case, so it is the agent the caller asked for and not the spelling in the record, cut
  // from 41 characters to 31.
  EXPECT_EQ(port.agent(), agent.substr(0, 31));

  // The requests: the agent in the count block, then the size and the
  // buffer of count records in the list block.
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].request, 0x14u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.calls[0].block.data())), agent);
  uint32_t length, size;
  std::memcpy(&length, host.calls[1].header.data() + 8, 4);
  std::memcpy(&size, host.calls[1].block.data() + 104, 4);
  EXPECT_EQ(length, 116u);
  EXPECT_EQ(size, 4u * 642u);
  ASSERT_EQ(host.calls[1].buffers.size(), 1u);
  EXPECT_EQ(host.calls[1].buffers[0].size(), 4u * 642u);
}

TEST(GetFilters, WalksNoMoreThanBothCountsAllow) {
  RecordingHost host;
  FilterKernel kernel;
  // The filter wanted by the first three cases is the second record, so it is found only if the
  // walk gets that far.
  kernel.records = {filterRecord("nic-1-eth0-a.2", "a", "u1", 0),
                    filterRecord("nic-1-eth1-a.2", "a", "u2", 1)};
  kernel.install(host);
  const struct {
    uint32_t listed;
    const char* filter;
    int rc;
  } cases[] = {
      {1, "nic-1-eth1-a.2", 1},           // the list answer holds only the first
      {2, "nic-1-eth1-a.2", 0},           // both
      {0xFFFFFFFF, "nic-1-eth1-a.2", 0},  // more than the buffer: only what it holds
      {0xFFFFFFFF, "nic-1-eth2-a.2", 1},  // and no further
  };
  for (const auto& c : cases) {
    // The count request keeps answering 2, so the buffer holds 1284 bytes whatever is claimed
    // here.
    kernel.listed = c.listed;
    pyx_port_t port;
    port.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetFilters(kLookupFilter, "a", c.filter, &port, false), c.rc) << c.listed;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              c.rc ? std::string("ERROR: failed to find filter in kernel: ") + c.filter + "\n" : "")
        << c.listed;
  }
}

// A count of a million filters asks for 642 MB.  The buffer is allocated but
// not touched before the kernel fills it; here the list request is refused,
// so the process ends with the buffer still held and its pages untouched.
TEST(GetFiltersDeathTest, AHugeCountCostsNoMemoryBeforeTheAnswer) {
  // A child started afresh, so that it reads the environment set here.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The style is global to the test program, so the old one is saved above and put back after the
  // check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NoLeakScanInChild heldOnPurpose;
  EXPECT_EXIT(
      {
        RecordingHost host;
        host.answer = [](Platform::DeviceCall& call) {
          uint32_t n = 1000000;
          if (call.request == 0x14) std::memcpy(call.block.data() + 100, &n, 4);
        };
        std::atexit([] {
          // Runs while the process exits with the buffer still allocated. Touched pages of
          // 642,000,000 bytes would add about 627,000 kB, well over the limit of 300,000. An
          // unknown size is -1 and prints the other text, which fails the test instead of passing
          // unnoticed.
          long kb = residentKb();
          std::fprintf(stderr, kb >= 0 && kb < 300000 ? "resident: small\n" : "resident: %ld kB\n",
                       kb);
        });
        GetFilters(kListFilters, nullptr, nullptr, nullptr, false);
      },
      testing::ExitedWithCode(1),
      "ERROR: ioctl cmd 21 failed on device [0-9]+: .*\nresident: small");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(GetFilters, LookupWithoutANameFails) {
  RecordingHost host;
  pyx_port_t port;
  port.clear();
  testing::internal::CaptureStderr();
  // A missing name is reported before the device is opened.
  EXPECT_EQ(GetFilters(kLookupFilter, "a", nullptr, &port, false), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: filter is missing.\n");
  EXPECT_EQ(host.opens, 0);
}

}  // namespace
