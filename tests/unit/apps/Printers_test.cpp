#include "Printers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace Qrelioctl;

namespace {

void put32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
void put64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

TEST(Printers, TcpStateNames) {
  const std::pair<int, const char*> cases[] = {
      {0, "CLOSED"},     {1, "LISTEN"},
      {2, "SYNSENT"},    {3, "SYNRECV"},
      {4, "EST"},        {5, "CLOSEWAIT"},
      {6, "FINWAIT1"},   {7, "CLOSING"},
      {8, "LASTACK"},    {9, "FINWAIT2"},
      {10, "TIMEWAIT"},  {11, "other(11)"},
      {-1, "other(-1)"}, {-2147483647, "other(-21474836"},
  };
  for (const auto& [state, name] : cases) {
    char buf[16];
    GetTcpStateName(state, buf);
    EXPECT_STREQ(buf, name) << state;
  }
}

TEST(Printers, ServiceNamesFromTheSystemDatabase) {
  char buf[32];
  GetServiceName("tcp", htons(22), buf);
  EXPECT_STREQ(buf, "ssh");
  GetServiceName("udp", htons(53), buf);
  EXPECT_STREQ(buf, "domain");
  GetServiceName("tcp", htons(1), buf);
  EXPECT_STREQ(buf, "tcpmux");
  GetServiceName("tcp", htons(0), buf);
  EXPECT_STREQ(buf, "Unknown");
}

TEST(Printers, IpDiscoveryStatistics) {
  setenv("TZ", "UTC", 1);
  tzset();
  uint8_t block[kIpDiscoveryBlockSize] = {};
  put32(block + 109, 0xF);
  put64(block + 113, 12);
  put64(block + 121, 3);
  put64(block + 129, 86400);
  testing::internal::CaptureStdout();
  PrintIpDiscoveryStats(block);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Features Enabled : 0000000F : (DHCP snooping) (ARP snooping) (DHCPv6 snooping) (ND "
            "snooping)\n"
            "Number of Adds so far : 12\n"
            "Number of Deletes so far : 3\n"
            "Last updated time : Fri, 02 Jan 1970 00:00:00\n");

  std::memset(block, 0, sizeof block);
  put32(block + 109, 2);
  testing::internal::CaptureStdout();
  PrintIpDiscoveryStats(block);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Features Enabled : 00000002 :  (ARP snooping)\n"
            "Number of Adds so far : 0\n"
            "Number of Deletes so far : 0\n"
            "Last updated time : \n");
}

}  // namespace
