// The address-set commands: bodies, texts, refusals, the create command's
// flags and transaction, and their reply printers against a canned kernel.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTest.h"
#include "../support/LogCapture.h"
#include "CannedPeer.h"
#include "CmdTest.h"
#include "KernelTest.h"
#include "kernel/QrelFWCmdClearAddrSet.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdDestroyAddrSet.h"
#include "kernel/QrelFWCmdDestroyAllAddrSet.h"
#include "kernel/QrelFWCmdGetAddrSetCount.h"
#include "kernel/QrelFWCmdGetAddrSetList.h"
#include "kernel/QrelFWCmdGetAddrSetSize.h"
#include "kernel/QrelFWCmdGetAddrSetStatList.h"
#include "kernel/QrelFWCmdGetAddrValidOfAddrSet.h"
#include "kernel/QrelFWCmdGetAddressOfAddrSet.h"
#include "kernel/QrelFWCmdGetAddressStatOfAddrSet.h"
#include "kernel/QrelFWCmdGetSharedAddrSet.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv6.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
using ModelTest::hex;
using ModelTest::refusal;
using ModelTest::Refusal;

namespace {

FWAddrSetID_t as(const std::string& text) {
  return idOf<FWAddrSetID_t>(text);
}

// Takes the opcode and type side by side, as the table rows give them, and passes them on in the
// order expectCmdBody wants, with the type last. Both are plain uint32_t, so swapping them would
// still compile and the test would compare the wrong values.
void expectBody(const CQrelFWCmd& cmd, uint32_t opcode, uint32_t type, uint32_t size,
                const std::vector<BodyField>& fields) {
  expectCmdBody(cmd, opcode, size, fields, type);
}

// Builds the list with raw pointers and deletes nothing; the callers pass the result straight to
// the create command's constructor. A refused member is reported with EXPECT_TRUE because an
// ASSERT can't be used in a function that returns a value.
CQrelFWAddressList* listOf(std::initializer_list<CQrelFWAddress*> members) {
  auto* list = new CQrelFWAddressList(as("web"), false);
  for (CQrelFWAddress* a : members) EXPECT_TRUE(list->add(a));
  return list;
}

// The commands have different classes, so each row holds a factory that returns the base pointer,
// and a command is built when its row is reached. In these rows the type is the opcode plus 18,
// such as 12 with 30 and 46 with 64.
TEST(AddrSetCommands, WriteTheirBodies) {
  struct Case {
    std::function<CQrelFWCmd*()> make;
    uint32_t opcode, type, size;
    std::vector<BodyField> fields;
  };
  // Sizes are a fixed head plus a fixed width for each entry asked for: 40 bytes for an address,
  // 41 with its counter, 80 for an address statistic, 36 for a name, 124 for a set statistic. The
  // address statistic row passes 2, 1, 4 but expects 2, 4, 1 in the body, since the start, its
  // last argument, is written before the middle one.
  const Case cases[] = {
      {[] { return new CQrelFWCmdCreateAddrSet(nullptr, as("web"), 1); },
       12,
       30,
       68,
       {{0, "77 65 62 00"},
        {32, "00 00 00 00 00 00 00 00 03 00 00 00"},
        {44, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
      {[] {
         // Two members give 68 + 2 * 40 = 148 bytes, with the records at 68 and 108 and the count
         // at 36. The type is little-endian, while the address, four bytes further on, stays in
         // network order.
         return new CQrelFWCmdCreateAddrSet(nullptr, as("web"), 1,
                                            listOf({new CQrelFWAddressIPv4("10.0.0.1", false),
                                                    new CQrelFWAddressIPv4("10.0.0.2", false)}));
       },
       12,
       30,
       148,
       {{36, "02 00 00 00 03 00 00 00"},
        {68, "01 00 00 00 0a 00 00 01"},
        {108, "01 00 00 00 0a 00 00 02"}}},
      {[] {
         // An IPv6 member turns the word at 40 from 3 into 0x0b, so it adds the bit 0x08. The
         // record keeps the 40-byte width used for IPv4, hence 108 bytes.
         return new CQrelFWCmdCreateAddrSet(nullptr, as("v6"), 1,
                                            listOf({new CQrelFWAddressIPv6("fe80::1", false)}));
       },
       12,
       30,
       108,
       {{36, "01 00 00 00 0b 00 00 00"}, {68, "02 00 00 00 fe 80"}}},
      {[] { return new CQrelFWCmdDestroyAddrSet(nullptr, as("web")); },
       13,
       31,
       40,
       {{0, "77 65 62 00"}, {36, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddrSetSize(nullptr, as("web")); },
       14,
       32,
       40,
       {{36, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddressOfAddrSet(nullptr, as("web"), 2, 7); },
       15,
       33,
       52 + 80,
       {{36, "00 00 00 00 02 00 00 00 07 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddrValidOfAddrSet(nullptr, as("web"), 3, 0); },
       16,
       34,
       52 + 123,
       {{40, "03 00 00 00 00 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddressStatOfAddrSet(nullptr, as("web"), 2, 1, 4); },
       17,
       35,
       56 + 160,
       {{40, "02 00 00 00 04 00 00 00 01 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddrSetCount(nullptr, 2); },
       18,
       36,
       8,
       {{0, "02 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddrSetList(nullptr, 3, 2, 9); },
       19,
       37,
       16 + 72,
       {{0, "03 00 00 00 02 00 00 00 09 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetAddrSetStatList(nullptr, 0, 2, 1); },
       20,
       38,
       16 + 248,
       {{0, "00 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdClearAddrSet(nullptr, as("web")); },
       45,
       63,
       44,
       {{36, "00 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdDestroyAllAddrSet(nullptr); }, 46, 64, 4, {{0, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetSharedAddrSet(nullptr); }, 39, 57, 4, {{0, "00 00 00 00"}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CQrelFWCmd> cmd(c.make());
    expectBody(*cmd, c.opcode, c.type, c.size, c.fields);
  }
}

// Texts are compared whole, including the trailing blank after "addrset " and the doubled blank
// before "of" where the type is 0. A null port drops the "of" part and a start of 0 drops the
// "from" part.
TEST(AddrSetCommands, RenderTheirTexts) {
  const pyx_port_t vnic = vnicPort(3);
  pyx_port_t pyx = vnicPort(4);
  pyx.setType(pyx_port_t::kSwitchPort);
  // A name of 36 characters fills its field and leaves no room for a NUL, so rendering has to stop
  // at the field's width.
  const std::string name36(36, 'n');
  struct Case {
    std::function<CQrelFWCmd*()> make;
    std::string text;
  };
  // Some factories capture the ports and the long name by reference, so they must run while this
  // test's locals are alive.
  const Case cases[] = {
      {[] { return new CQrelFWCmdGetAddrSetCount(nullptr, 0); }, "describe count of addrset "},
      {[&] { return new CQrelFWCmdGetAddrSetCount(&vnic, 0); },
       "describe count of addrset  of" + kVnic},
      {[] { return new CQrelFWCmdGetAddrSetList(nullptr, 0, 4, 0); }, "describe list of addrset "},
      {[&] { return new CQrelFWCmdGetAddrSetList(&pyx, 0, 4, 7); },
       "describe list of addrset  of" + kPyx + " from 7"},
      {[] { return new CQrelFWCmdDestroyAllAddrSet(nullptr); }, "destroy all addrset"},
      {[&] { return new CQrelFWCmdDestroyAllAddrSet(&vnic); }, "destroy all addrset of" + kVnic},
      {[&] { return new CQrelFWCmdDestroyAddrSet(&vnic, as("web")); },
       "destroy addrset web of" + kVnic},
      {[&] { return new CQrelFWCmdDestroyAddrSet(nullptr, as(name36)); },
       "destroy addrset " + name36},
      {[] { return new CQrelFWCmdClearAddrSet(nullptr, as("web")); },
       "delete all from addrset web"},
      {[&] { return new CQrelFWCmdGetAddrSetSize(&pyx, as("web")); },
       "describe size of addrset web of" + kPyx},
      {[] { return new CQrelFWCmdGetAddressOfAddrSet(nullptr, as("web"), 4, 0); },
       "describe address of addrset web"},
      {[&] { return new CQrelFWCmdGetAddrValidOfAddrSet(&vnic, as("web"), 4, 7); },
       "describe address valid of addrset web of" + kVnic + " from 7"},
      {[] { return new CQrelFWCmdGetAddressStatOfAddrSet(nullptr, as("web"), 4, 1, 2); },
       "describe stat of addrset web from 2"},
      {[&] { return new CQrelFWCmdGetAddrSetStatList(&vnic, 0, 4, 0); },
       "describe stat of addrsets  of" + kVnic},
      {[&] {
         return new CQrelFWCmdCreateAddrSet(&vnic, as("web"), 1,
                                            listOf({new CQrelFWAddressIPv4("10.0.0.1", false)}));
       },
       "create addrset web for" + kVnic + " with {webip 10.0.0.1}"},
      {[&] { return new CQrelFWCmdGetSharedAddrSet(&vnic); }, "describe shared addrset"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CQrelFWCmd> cmd(c.make());
    EXPECT_EQ(cmd->toString(), c.text);
  }
}

// The counts are refused because the head plus the entries would not fit in 32 bits. For example,
// 53687091 address statistics of 80 bytes take 4294967280, which fits, but the 56-byte head makes
// it 4294967336, which would wrap to 40. Status and message are both compared.
TEST(AddrSetCommands, RefuseWhatTheKernelCannotTake) {
  struct Case {
    std::function<void()> make;
    Refusal expected;
  };
  // The last accepted type is 3, shown by the count command at the end of this test, so 4 is the
  // value just past it.
  const Refusal badType{FW_STATUS_INVALID_ADDRSET_TYPE, "invalid addrset type: 4"};
  const Case cases[] = {
      {[] { CQrelFWCmdGetAddrSetCount c(nullptr, 4); }, badType},
      {[] { CQrelFWCmdGetAddrSetList c(nullptr, 4, 1, 0); }, badType},
      {[] { CQrelFWCmdGetAddrSetStatList c(nullptr, 4, 1, 0); }, badType},
      {[] { CQrelFWCmdGetAddrValidOfAddrSet c(nullptr, as("a"), 268435456, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "invalid number of addresses: 268435456"}},
      {[] { CQrelFWCmdGetAddressOfAddrSet c(nullptr, as("a"), 0x7FFFFFFF, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "invalid number of addresses: 2147483647"}},
      {[] { CQrelFWCmdGetAddressStatOfAddrSet c(nullptr, as("a"), 53687091, 0, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "invalid number of addresses: 53687091"}},
      {[] { CQrelFWCmdGetAddrSetList c(nullptr, 0, 119304647, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "invalid number of addrset id to retrieve: 119304647"}},
      {[] { CQrelFWCmdGetAddrSetStatList c(nullptr, 0, 34636833, 0); },
       {FW_STATUS_INTEGER_TOO_LARGE, "invalid number of addrset stat to retrieve: 34636833"}},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.make), c.expected);
  EXPECT_EQ(CQrelFWCmdGetAddrSetCount(nullptr, 3).getMsgSize(), 8u);
  EXPECT_EQ(CQrelFWCmdGetAddrValidOfAddrSet(nullptr, as("a"), 40, 0).getMsgSize(), 52u + 41u * 40u);
  // One entry fewer than the refused count: 16 + 124 * 34636832 = 4294967184 still fits in 32
  // bits, while one more entry would reach 4294967308.
  EXPECT_EQ(CQrelFWCmdGetAddrSetStatList(nullptr, 0, 34636832, 0).getMsgSize(),
            16u + 124u * 34636832u);
}

TEST(AddrSetCommands, CreateKeepsTheKernelsTransactionId) {
  struct Case {
    uint8_t state;
    uint32_t first;
  };
  // States 3 and 0x0b are values the command itself sends at offset 40, and with them the ID stays
  // zero. State 2 has the lowest bit clear, and then the ID in the reply is taken over.
  for (const Case& c : {Case{3, 0}, Case{0x0b, 0}, Case{2, 0x04030201}}) {
    CQrelFWCmdCreateAddrSet cmd(nullptr, as("web"), 1);
    CannedPeer peer([&](uint16_t, uint8_t* body, uint32_t) {
      body[40] = c.state;
      // The 16 ID bytes run from 1 to 16 and are read as little-endian words: 01 02 03 04 becomes
      // 0x04030201, and the last four, 0d 0e 0f 10, become 0x100F0E0D.
      for (uint32_t i = 0; i < 16; ++i) body[44 + i] = static_cast<uint8_t>(i + 1);
      return 0u;
    });
    void* reply = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(cmd.eval(peer.lib(), &reply, &size, 0), FW_STATUS_OK);
    // The reply is released before the ID is read, so the command must have copied the ID and not
    // kept a pointer into the reply.
    cmd.releaseReply(peer.lib(), reply);
    // The state is widened to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(cmd.getTransactionId()[0], c.first) << "state " << int{c.state};
    EXPECT_EQ(cmd.getTransactionId()[3], c.first ? 0x100F0E0Du : 0u);
  }
}

// The refused record is dropped without failing the call: three records go in, addAddresses still
// returns true, and two reach the body. The IPv4 record has to come first, since it is what makes
// the Ethernet one unacceptable.
TEST(AddrSetCommands, AddAddressesLeavesOutWhatTheListRefuses) {
  CQrelFWCmdCreateAddrSet cmd(nullptr, as("web"), 1);
  FWAddress_t records[3] = {};
  records[0].setType(FW_ADDR_IPV4);
  inet_pton(AF_INET, "10.0.0.1", records[0].payload());
  records[1].setType(FW_ADDR_ETHER);  // not for an IP set once it holds an IP member
  records[2].setType(FW_ADDR_IPV6);
  inet_pton(AF_INET6, "fe80::2", records[2].payload());
  LogCapture log;
  EXPECT_TRUE(cmd.addAddresses(records, 3));
  EXPECT_EQ(cmd.getMsgSize(), 68u + 80u);
  // The size is asked for after the addresses are added, because it grows with the list: 68 bytes
  // before, 148 now.
  std::vector<uint8_t> body(cmd.getMsgSize());
  uint32_t written = 0;
  ASSERT_TRUE(cmd.writeBody(body.data(), static_cast<uint32_t>(body.size()), &written, 0));
  // Four bytes of count, 2, then the low byte of the next word: 3 plus the 0x08 that the IPv6
  // member brings.
  EXPECT_EQ(hex(body.data(), 36, 5), "02 00 00 00 0b");
}

// Writes the type in two bytes and the address at offset 4, and leaves the rest of the 40-byte
// record as it was. It works through byte pointers, so a record may start at an odd offset, as the
// packed one at 93 does.
void putIPv4(uint8_t* record, const char* text) {
  ByteOrder::LE::put16(record, 0, FW_ADDR_IPV4);
  inet_pton(AF_INET, text, record + 4);
}

TEST(AddrSetPrinters, UseNoMoreEntriesThanAskedAndBoundTheirNames) {
  // Room was made for two names, 16 + 2 * 36 = 88 bytes, yet the reply claims 9. The second name
  // fills bytes 52 to 87 without a NUL, so a printer that trusted the count or looked for a
  // terminator would run off the body.
  CQrelFWCmdGetAddrSetList list(nullptr, 0, 2, 0);
  EXPECT_EQ(printedBy(list,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::put32(body, 12, 9);
                        ByteOrder::LE::putText(body, 16, 36, "web");
                        std::memset(body + 52, 'm', 36);
                      }),
            "web\n" + std::string(36, 'm') + "\n");

  // The count is at 48 and the records are 40 bytes apart, at 52 and 92. The reply claims 3 where
  // 2 were asked for, so two lines are expected.
  CQrelFWCmdGetAddressOfAddrSet addrs(nullptr, as("web"), 2, 0);
  EXPECT_EQ(printedBy(addrs,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::put32(body, 48, 3);
                        putIPv4(body + 52, "10.0.0.1");
                        putIPv4(body + 92, "10.0.0.2");
                      }),
            "ip 10.0.0.1\nip 10.0.0.2\n");

  CQrelFWCmdGetAddrValidOfAddrSet valid(nullptr, as("web"), 2, 0);
  EXPECT_EQ(printedBy(valid,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::put32(body, 48, 2);
                        putIPv4(body + 52, "10.0.0.1");
                        // The counter byte follows its 40-byte record: 52 + 40 = 92 here, and 93 +
                        // 40 = 133 for the second entry.
                        body[92] = 0x2a;
                        putIPv4(body + 93, "10.0.0.2");  // packed: the second entry at 52 + 41
                        body[133] = 1;
                      }),
            "ip 10.0.0.1  dlb_valid_cnt = 0x2a\nip 10.0.0.2  dlb_valid_cnt = 0x01\n");
}

// The longest text is a range of two IPv6 addresses without any shortening: 39 + 1 + 39 = 79
// characters, more than a buffer sized for a single address can hold.
TEST(AddrSetPrinters, PrintTheLongestAddressTextWhole) {
  CQrelFWCmdGetAddressOfAddrSet addrs(nullptr, as("web"), 1, 0);
  EXPECT_EQ(printedBy(addrs,
                      [](uint8_t* body, uint32_t) {
                        ByteOrder::LE::put32(body, 48, 1);
                        ByteOrder::LE::put16(body, 52, FW_ADDR_IPV6_RANGE);
                        std::memset(body + 56, 0xff, 32);
                        // Lowers the last byte of the first address, so the two ends differ and
                        // swapped or repeated ends would show.
                        body[56 + 15] = 0xfe;
                      }),
            "ip ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n");
}

TEST(AddrSetPrinters, PrintCountsStatisticsAndTheSharedSwitch) {
  CQrelFWCmdGetAddrSetStatList stats(nullptr, 0, 1, 0);
  EXPECT_EQ(
      printedBy(stats,
                [](uint8_t* body, uint32_t) {
                  ByteOrder::LE::put32(body, 12, 4);
                  ByteOrder::LE::putText(body, 16, 36, "web");
                  // Counter k holds k + 1, so each printed number tells which slot it came from.
                  // Inbound passed packets print 3, the third slot, and their bytes print 7, the
                  // seventh. The 11 counters follow the 36-byte name, which makes up the 124-byte
                  // entry.
                  for (uint32_t k = 0; k < 11; ++k)
                    ByteOrder::LE::put64(body, 16 + 36 + 8 * k, k + 1);
                }),
      "addrset web:\n"
      "    in + pass  : packets = 3                 bytes = 7               \n"
      "    in + drop  : packets = 4                 bytes = 8               \n"
      "    out + pass : packets = 1                 bytes = 5               \n"
      "    out + drop : packets = 2                 bytes = 6               \n"
      "    match = 9                 no_match = 10                uptime = 11              \n");
  // The reply is left as the command wrote it, with a returned count of 0 at offset 12, so no
  // entry is printed.
  CQrelFWCmdGetAddrSetStatList none(nullptr, 0, 1, 0);
  EXPECT_EQ(printedBy(none, [](uint8_t*, uint32_t) {}), "");

  CQrelFWCmdGetAddrSetCount count(nullptr, 0);
  EXPECT_EQ(printedBy(count, [](uint8_t* body, uint32_t) { body[4] = 3; }), "addrset count : 3\n");
  CQrelFWCmdGetAddrSetSize size(nullptr, as("web"));
  EXPECT_EQ(printedBy(size, [](uint8_t* body, uint32_t) { body[36] = 5; }), "addrset size : 5\n");
  CQrelFWCmdGetSharedAddrSet shared(nullptr);
  // 0xff and 0xfe differ in the lowest bit alone, so that bit decides and the other seven must be
  // masked off.
  EXPECT_EQ(printedBy(shared, [](uint8_t* body, uint32_t) { body[0] = 0xff; }),
            "shared addrset: enabled\n");
  EXPECT_EQ(printedBy(shared, [](uint8_t* body, uint32_t) { body[0] = 0xfe; }),
            "shared addrset: disabled\n");

  // The log level is raised so that the debug line checked below is written.
  ScopedLevel level(FW_LOG_CMD, 1);
  LogCapture log;
  CQrelFWCmdGetAddressStatOfAddrSet addrStats(nullptr, as("web"), 2, 0, 0);
  // This printer gives no text for its entries; the count returned at offset 52 shows up in the
  // debug log instead.
  EXPECT_EQ(
      printedBy(addrStats, [](uint8_t* body, uint32_t) { ByteOrder::LE::put32(body, 52, 2); }), "");
  EXPECT_TRUE(log.contains("[DEBUG(cmd)] retrieved 2 stats of addrset web"));
}

}  // namespace
