// The reply printers of the connection, spoofguard, kif and setting
// commands against a canned kernel.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "../support/LogCapture.h"
#include "CmdTest.h"
#include "kernel/QrelFWCmdCheckSpoofGuard.h"
#include "kernel/QrelFWCmdClearAllConnection.h"
#include "kernel/QrelFWCmdGetConnectionCount.h"
#include "kernel/QrelFWCmdGetConnectionStat.h"
#include "kernel/QrelFWCmdGetKifFlags.h"
#include "kernel/QrelFWCmdGetKifStat.h"
#include "kernel/QrelFWCmdGetSpoofGuardStat.h"
#include "kernel/QrelFWCmdGetTCPStrict.h"
#include "kernel/QrelFWCmdGetTimeout.h"
#include "kernel/QrelFWCmdSetAddrSetCfg.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// One connection to place in a canned reply. The family is a raw number so that a flow can also
// carry values such as 28 or 7. putFlow lays out 2 as IPv4 and every other value as IPv6.
struct Flow {
  uint8_t protocol;
  uint8_t family;
  const char* source;
  const char* destination;
};

// One 246-byte connection record at `record`.
void putFlow(uint8_t* record, const Flow& flow, uint64_t id) {
  // The record mixes byte orders: id, ethertype and ports are big-endian, the four counters
  // little-endian. With the wrong order here, id 0xa0 would print as 0xa000000000000000.
  ByteOrder::BE::put64(record, 0, id);
  record[86] = flow.protocol;
  record[87] = flow.family;
  // The flow of family 7 gets 0x86dd too, which is why its expected line shows that ethertype.
  ByteOrder::BE::put16(record, 88, flow.family == 2 ? 0x0800 : 0x86dd);
  // The counters at 102, 110, 118 and 126 hold 0x10 to 0x13. The expected tail "12 13 10 11"
  // therefore means hex output with the third and fourth counter ahead of the first and second.
  for (uint32_t k = 0; k < 4; ++k) ByteOrder::LE::put64(record, 102 + 8 * k, 0x10 + k);
  // The destination directly follows the source, so its offset depends on the address length: 142
  // + 4 = 146 for IPv4, 142 + 16 = 158 for IPv6.
  if (flow.family == 2) {
    inet_pton(AF_INET, flow.source, record + 142);
    inet_pton(AF_INET, flow.destination, record + 146);
  } else {
    // Dotted text is not valid IPv6, so for the family 7 flow inet_pton fails and no address is
    // stored. The expected line has blanks in both places.
    inet_pton(AF_INET6, flow.source, record + 142);
    inet_pton(AF_INET6, flow.destination, record + 158);
  }
  // Each record gets ports, but only the tcp and udp lines are expected to show them. The icmp,
  // icmp6 and protocol 50 lines must leave them out.
  ByteOrder::BE::put16(record, 178, 40000);
  ByteOrder::BE::put16(record, 180, 443);
}

TEST(SettingPrinters, ConnectionLinesByProtocolAndFamily) {
  const Flow flows[] = {
      {6, 2, "10.0.0.1", "10.0.0.2"},         {17, 2, "10.0.0.3", "10.0.0.4"},
      {1, 2, "10.0.0.5", "10.0.0.6"},         {58, 10, "fe80::1", "fe80::2"},
      {50, 28, "2001:db8::1", "2001:db8::2"}, {6, 7, "10.0.0.7", "10.0.0.8"},
  };
  // The third argument is the number of connections asked for. It sizes the body at 20 + 6 * 246 =
  // 1496 bytes, exactly enough for the six flows.
  CQrelFWCmdGetConnectionStat cmd(nullptr, 0, 6, 0);
  LogCapture log;
  EXPECT_EQ(
      printedBy(cmd,
                [&](uint8_t* body, uint32_t) {
                  // The number of records returned sits at offset 16 and the records start at 20.
                  // The sixth starts at 20 + 246 * 5 = 1250.
                  ByteOrder::LE::put32(body, 16, 6);
                  for (uint32_t i = 0; i < 6; ++i) putFlow(body + 20 + 246 * i, flows[i], 0xa0 + i);
                }),
      "0x00000000000000a0 af 2  ethertype 0x0800 proto tcp   10.0.0.1:40000 -> 10.0.0.2:443 "
      "12 13 10 11\n"
      "0x00000000000000a1 af 2  ethertype 0x0800 proto udp   10.0.0.3:40000 -> 10.0.0.4:443 "
      "12 13 10 11\n"
      "0x00000000000000a2 af 2  ethertype 0x0800 proto icmp  10.0.0.5 -> 10.0.0.6 12 13 10 11\n"
      "0x00000000000000a3 af 10 ethertype 0x86dd proto icmp6 fe80::1 -> fe80::2 12 13 10 11\n"
      "0x00000000000000a4 af 28 ethertype 0x86dd proto 50    2001:db8::1 -> 2001:db8::2 "
      "12 13 10 11\n"
      "0x00000000000000a5 af 7  ethertype 0x86dd proto tcp   :40000 -> :443 12 13 10 11\n");
  // The 5 is the zero-based index of the record and the 7 its family. An unknown family is only a
  // warning: the line is still printed.
  EXPECT_TRUE(log.contains("[WARN] unknown address family for 5 flow record: 7"));
}

TEST(SettingPrinters, ConnectionsAreNoMoreThanAskedFor) {
  CQrelFWCmdGetConnectionStat cmd(nullptr, 0, 1, 0);
  const std::string text = printedBy(cmd, [](uint8_t* body, uint32_t) {
    // The reply claims 1000 records, but a command that asked for one has a body of 266 bytes.
    // Following the claim would read far past its end, so the printer has to stop at the number
    // asked for.
    ByteOrder::LE::put32(body, 16, 1000);
    putFlow(body + 20, {6, 2, "10.0.0.1", "10.0.0.2"}, 1);
  });
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// An address record is 40 bytes: a little-endian type at offset 0 and the address in network order
// at offset 4.
void putIPv4(uint8_t* record, const char* text) {
  ByteOrder::LE::put16(record, 0, FW_ADDR_IPV4);
  inet_pton(AF_INET, text, record + 4);
}

void putIPv6(uint8_t* record, const char* text) {
  ByteOrder::LE::put16(record, 0, FW_ADDR_IPV6);
  inet_pton(AF_INET6, text, record + 4);
}

void putMac(uint8_t* body) {
  // The last byte is below 0x10 so that the expected "0c" proves each byte is padded to two
  // digits.
  const uint8_t mac[6] = {0x00, 0x50, 0x56, 0xaa, 0xbb, 0x0c};
  std::memcpy(body, mac, sizeof mac);
}

// The layout of the text depends on the count: one address shares its line with the MAC, while
// with two each address has its own line and the MAC comes last.
TEST(SettingPrinters, SpoofGuardWithOneAddressAndWithTwo) {
  CQrelFWCmdCheckSpoofGuard one(nullptr);
  EXPECT_EQ(printedBy(one,
                      [](uint8_t* body, uint32_t) {
                        putMac(body);
                        // Bit 0 of byte 6 is the enabled flag. The second half of the test sets
                        // the value 2, which is nonzero but must still print as disabled.
                        body[6] = 1;
                        ByteOrder::LE::put32(body, 8, 1);
                        putIPv4(body + 12, "10.0.0.1");
                      }),
            "enabled : ip 10.0.0.1, MAC = 00:50:56:aa:bb:0c\n");

  CQrelFWCmdCheckSpoofGuard two(nullptr);
  EXPECT_EQ(printedBy(two,
                      [](uint8_t* body, uint32_t) {
                        putMac(body);
                        body[6] = 2;  // bit 0 only
                        ByteOrder::LE::put32(body, 8, 2);
                        putIPv4(body + 12, "10.0.0.1");
                        // The second record starts at 12 + 40 = 52.
                        putIPv6(body + 52, "fe80::1");
                      }),
            "disabled : ip 10.0.0.1\nip fe80::1\nMAC = 00:50:56:aa:bb:0c\n");
}

TEST(SettingPrinters, SpoofGuardReadsAtMost256RecordsAndSkipsBrokenOnes) {
  CQrelFWCmdCheckSpoofGuard cmd(nullptr);
  LogCapture log;
  const std::string text = printedBy(cmd, [](uint8_t* body, uint32_t size) {
    ByteOrder::LE::put32(body, 8, 100000);
    // Fills each record that fits whole. The body has 10252 bytes, so the last index is 255, since
    // 12 + 40 * 256 = 10252. The claimed count of 100000 must not lead the printer past it.
    for (uint32_t i = 0; 12 + 40 * (i + 1) <= size; ++i) putIPv4(body + 12 + 40 * i, "10.0.0.9");
    // Gives record 3 a type the printer does not know. It should log that index, skip the record
    // and carry on with the next.
    ByteOrder::LE::put16(body, 12 + 40 * 3, 0x7777);
  });
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 255 + 1) << "255 addresses and the MAC";
  EXPECT_TRUE(log.contains("[ERROR] Failed to parse 3 ip address: "));
}

TEST(SettingPrinters, AddrSetCfgDisplayAndValidAnswers) {
  // Builds one command and answers it with two words at offsets 80 and 84, the last eight bytes of
  // the 88-byte body. How they are printed depends on the operation and on whether a name is set.
  auto run = [](uint32_t op, const char* name, uint32_t first, uint32_t second) {
    FWAddrSetCfg_t cfg{};
    cfg.setOp(op);
    ByteOrder::LE::putText(cfg.raw, 0, 36, name);
    CQrelFWCmdSetAddrSetCfg cmd(nullptr, &cfg);
    return printedBy(cmd, [&](uint8_t* body, uint32_t) {
      ByteOrder::LE::put32(body, 80, first);
      ByteOrder::LE::put32(body, 84, second);
    });
  };
  // Operation 4 reads the first word as the kif switch. The second is printed only when a name is
  // given: 0 is unset, 1 enabled, 2 disabled. That longer form ends without a newline.
  EXPECT_EQ(run(4, "", 1, 0), "kif stats = enabled\n");
  EXPECT_EQ(run(4, "web", 0, 0), "kif stats = disabled, table stats = unset");
  EXPECT_EQ(run(4, "web", 1, 1), "kif stats = enabled, table stats = enabled");
  EXPECT_EQ(run(4, "web", 1, 2), "kif stats = enabled, table stats = disabled");
  // For operations 5 and 6 the words are the old and the new valid field. Other operations, such
  // as 1 below, print nothing.
  EXPECT_EQ(run(5, "web", 0, 1), "kentry valid field changed from 0x0 to 0x1\n");
  EXPECT_EQ(run(6, "web", 1, 0), "kentry valid field changed from 0x1 to 0x0\n");
  EXPECT_EQ(run(1, "web", 1, 0), "");
}

TEST(SettingPrinters, KifFlagsStopAtTheFirstEmptyNameAndAt32) {
  CQrelFWCmdGetKifFlags some(nullptr);
  EXPECT_EQ(printedBy(some,
                      [](uint8_t* body, uint32_t) {
                        // The body is a flags word, 32 names of 40 bytes from offset 4, then 32
                        // value bytes from 1284.
                        ByteOrder::LE::put32(body, 0, 0x5);
                        std::memset(body + 4, 'n', 40);  // fills its field, no NUL
                        ByteOrder::LE::putText(body, 44, 40, "second");
                        // Offset 124 is name 3. Name 2 at offset 84 stays empty, so the list must
                        // end there and this text must not appear.
                        ByteOrder::LE::putText(body, 124, 40, "after the gap");
                        body[1284] = 1;
                      }),
            "kif flags: (0x5)\n    " + std::string(40, 'n') + " 1\n    " + "second" +
                std::string(34, ' ') + " 0\n");

  CQrelFWCmdGetKifFlags all(nullptr);
  const std::string text = printedBy(all, [](uint8_t* body, uint32_t) {
    // Fills the body to its last byte, 4 + 1312 = 1316, so no name has a terminator. Reading must
    // stop at 40 bytes per name and at 32 names, which gives 32 lines plus the flags line.
    std::memset(body + 4, 'x', 1280 + 32);  // names run into the values
  });
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
}

TEST(SettingPrinters, CountersTimeoutsAndSwitches) {
  CQrelFWCmdGetKifStat kif(nullptr);
  const std::string kifText = printedBy(kif, [](uint8_t* body, uint32_t) {
    // Each slot holds 100 plus its index, so a printed number tells which slot it came from. Slots
    // 0 to 7 are packets, 8 to 15 bytes and 16 sessions.
    for (uint32_t i = 0; i < 17; ++i) ByteOrder::LE::put64(body, 8 * i, 100 + i);
  });
  // Bytes list other before pass, the reverse of packets.
  EXPECT_EQ(kifText,
            "packets[v4][ in][ pass]: 100\npackets[v4][ in][other]: 101\n"
            "packets[v4][out][ pass]: 102\npackets[v4][out][other]: 103\n"
            "packets[v6][ in][ pass]: 104\npackets[v6][ in][other]: 105\n"
            "packets[v6][out][ pass]: 106\npackets[v6][out][other]: 107\n"
            "bytes  [v4][ in][other]  : 108\nbytes  [v4][ in][ pass]  : 109\n"
            "bytes  [v4][out][other]  : 110\nbytes  [v4][out][ pass]  : 111\n"
            "bytes  [v6][ in][other]  : 112\nbytes  [v6][ in][ pass]  : 113\n"
            "bytes  [v6][out][other]  : 114\nbytes  [v6][out][ pass]  : 115\n"
            "sessions: 116\n");

  CQrelFWCmdGetSpoofGuardStat sg(nullptr);
  EXPECT_EQ(printedBy(sg,
                      [](uint8_t* body, uint32_t) {
                        // Slot 0 is the l3 drop count and slot 1 the l2 one, yet l2 is printed
                        // first. The other five follow slot order.
                        for (uint32_t i = 0; i < 7; ++i) ByteOrder::LE::put64(body, 8 * i, i + 1);
                      }),
            "l2 drop count     : 2\nl3 drop count     : 1\ninvalid arp count : 3\n"
            "unknown arp count : 4\nbad MAC arp count : 5\nbad IP arp count  : 6\n"
            "good arp count    : 7\n");

  // The kernel cleared the flag of the timeout it does not report.
  CQrelFWCmdGetTimeout timeouts(nullptr);
  EXPECT_EQ(
      printedBy(timeouts,
                [](uint8_t* body, uint32_t) {
                  // Twenty 4-byte values fill offsets 0 to 79 and one flag byte for each follows
                  // from 80. Value and flag share an index, here 2 and 19, and only flagged
                  // entries are printed.
                  ByteOrder::LE::put32(body, 4 * 2, 7200);
                  ByteOrder::LE::put32(body, 4 * 19, 5);
                  body[80 + 2] = 1;
                  body[80 + 19] = 1;
                }),
      "Connection Timeouts:\n   dfw.tcp.established   : 7200\n   dfw.ts_diff           : 5\n");

  CQrelFWCmdGetConnectionCount count(nullptr);
  // This count is the second word of its reply, whereas the cleared count below is the first.
  EXPECT_EQ(printedBy(count, [](uint8_t* body, uint32_t) { ByteOrder::LE::put32(body, 4, 3); }),
            "connection count : 3\n");
  CQrelFWCmdClearAllConnection clear(nullptr);
  EXPECT_EQ(printedBy(clear, [](uint8_t* body, uint32_t) { ByteOrder::LE::put32(body, 0, 3); }),
            "Cleared connection count : 3\n");
  CQrelFWCmdGetTCPStrict strict(nullptr);
  // 0xfe has every bit set except bit 0, so the result shows that only bit 0 decides. The same
  // object then takes a second reply and must follow the new value.
  EXPECT_EQ(printedBy(strict, [](uint8_t* body, uint32_t) { body[0] = 0xfe; }),
            "tcp strict: disabled\n");
  EXPECT_EQ(printedBy(strict, [](uint8_t* body, uint32_t) { body[0] = 1; }),
            "tcp strict: enabled\n");
}

}  // namespace
