/*
 * Pins the exact text the printers produce for records built by hand. A record starts as zeros,
 * gets its fields written at fixed byte offsets, and goes to the printer while stdout is captured;
 * the whole output is then compared, so a changed space or line order fails too. The name lookups
 * write into a caller's buffer instead and are compared directly. The tests share no records, but
 * the time zone set for the discovery statistics stays in force for the rest of the process.
 */
#include "Printers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Requests.h"

using namespace Qrelioctl;

namespace {

// Copies bytes rather than storing through a cast pointer, because fields may lie at unaligned
// offsets such as 109. The value is laid down in the host's byte order.
void put32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
void put64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Every statistics counter at its own offset and each rate from its own pair,
// so a swapped counter or divisor shows; a zero divisor gives 0.
TEST(Printers, FilterWithStatistics) {
  uint8_t rec[642] = {};
  // Only the 14 characters are copied; the zeroed record supplies the terminator, as it does for
  // the 47 characters of the UUID.
  std::memcpy(rec, "nic-1-eth0-a.2", 14);
  std::memcpy(rec + 304, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff", 47);
  put32(rec + 432, 3);
  // Just two bits are set, yet four of the seven flag lines below read On, so lines and set bits
  // do not pair one to one.
  put32(rec + 436, 0x21);
  // Times come before packets: 1000 us for 10 packets gives 100 us/pkt and 10 * 1000000 / 1000 =
  // 10000 pkt/s. The slow pair has 900 us for 3 packets, giving 300 and, cut to a whole number,
  // 3333. From index 8 on, a value is 100 plus its index, so a wrong line tells which slot it
  // read.
  const uint64_t stats[20] = {1000, 6000, 10,  30,  900, 0,   3,   7,   108, 109,
                              110,  111,  112, 113, 114, 115, 116, 117, 118, 119};
  for (int i = 0; i < 20; ++i) put64(rec + 448 + 8 * i, stats[i]);
  // Low byte first, the two bytes make 0xBEEF, printed in decimal as 48879.
  rec[640] = 0xEF;
  rec[641] = 0xBE;
  testing::internal::CaptureStdout();
  PrintFilter(rec, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n"
            "Filter Name              : nic-1-eth0-a.2\n"
            "VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff\n"
            "VNIC Index               : 3\n"
            "Filter Hash              : 48879\n"
            "Flow Collection Flags   \n"
            "   L2 Pass Flows         : Off   \n"
            "   L2 Drop Flows         : On    \n"
            "   L3 Drop Flows         : On    \n"
            "   L3 Inactive Flows     : On    \n"
            "   L3 Active Flows       : On    \n"
            "   All Flows             : Off   \n"
            "   Global override       : Off   \n"
            "Basic Stats\n"
            "   Total packets         : 10 30\n"
            "   Total time (us)       : 1000 6000\n"
            "   Rate (us/pkt)         : 100 200\n"
            "   Rate (pkt/s)          : 10000 5000\n"
            "   Total Slow packets    : 3 7\n"
            "   Total Slow time (us)  : 900 0\n"
            "   Slow Rate (us/pkt)    : 300 0\n"
            "   Slow Rate (pkt/s)     : 3333 0\n"
            "Reject Failure Stats\n"
            "   Bad L2                : 108\n"
            "   Bad Ethernet          : 109\n"
            "   Non IP                : 110\n"
            "   Short IP              : 111\n"
            "   Bad IPv4              : 112\n"
            "   Bad IPv6              : 113\n"
            "   Bad TCP               : 114\n"
            "   Bad ICMP              : 115\n"
            "   Rst for TCP Rst       : 116\n"
            "   Rate Limited          : 117\n"
            "   Failed Alloc          : 118\n"
            "   Failed Other          : 119\n");
}

// States 0 to 10 have names and others print their number. The last case would need 18 characters,
// so it is cut to 15 plus the NUL that fill the 16-byte buffer.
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

// Ports are passed in network byte order. The machine running the test must list ssh, domain and
// tcpmux in its services database; port 0 has no entry and gives "Unknown".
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
  // The date is printed as local time, so the zone is fixed to get the same text on every machine.
  setenv("TZ", "UTC", 1);
  tzset();
  uint8_t block[kIpDiscoveryBlockSize] = {};
  put32(block + 109, 0xF);
  put64(block + 113, 12);
  put64(block + 121, 3);
  // 86400 seconds is one day after the epoch, hence 2 January 1970.
  put64(block + 129, 86400);
  testing::internal::CaptureStdout();
  PrintIpDiscoveryStats(block);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Features Enabled : 0000000F : (DHCP snooping) (ARP snooping) (DHCPv6 snooping) (ND "
            "snooping)\n"
            "Number of Adds so far : 12\n"
            "Number of Deletes so far : 3\n"
            "Last updated time : Fri, 02 Jan 1970 00:00:00\n");

  // With the block cleared, the time is 0 and prints as an empty string, not as the epoch's date.
  std::memset(block, 0, sizeof block);
  // Only the second feature is on. The space that separates it from the first is still printed,
  // hence two spaces after the colon.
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
