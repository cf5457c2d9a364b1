#include "FilterLookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/RecordingHost_testutil.h"

using namespace Qrelioctl;

namespace {

struct AgentCase {
  std::string filter;
  bool ok;
  std::string agent;
};

TEST(GetAgentFromFilter, DerivesTheAgentOrFails) {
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
  EXPECT_EQ(std::strlen(agent), 99u - 11u);

  std::string shared = "shared-addrset-filter-" + longAgent;
  ASSERT_EQ(GetAgentFromFilter(shared.c_str(), shared.size(), agent), 0);
  EXPECT_EQ(std::strlen(agent), 99u - 22u);
}

TEST(GetFilters, SharedAddressSetPseudoFilterMakesNoRequest) {
  RecordingHost host;
  pyx_port_t port;
  port.clear();
  port.raw[99] = 0x70;  // bits the lookup must keep
  ASSERT_EQ(
      GetFilters(kLookupFilter, "ostrel-sfw", "SHARED-ADDRSET-FILTER-ostrel-sfw", &port, false), 0);
  EXPECT_EQ(host.opens, 0);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(port.id(), "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff");
  EXPECT_EQ(port.index(), 0xFFFFFFu);
  EXPECT_EQ(port.type(), 1u);
  EXPECT_EQ(port.raw[99] & 0xF0, 0x70);
  EXPECT_EQ(port.agent(), "ostrel-sfw");
}

TEST(GetFilters, LookupWithoutANameFails) {
  RecordingHost host;
  pyx_port_t port;
  port.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetFilters(kLookupFilter, "a", nullptr, &port, false), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: filter is missing.\n");
  EXPECT_EQ(host.opens, 0);
}

}  // namespace
