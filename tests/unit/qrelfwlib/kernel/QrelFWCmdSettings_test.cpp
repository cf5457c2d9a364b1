// The connection, spoofguard, kif and setting commands: bodies, texts and
// refusals.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTest.h"
#include "CmdTest.h"
#include "KernelTest.h"
#include "kernel/QrelFWCmdCheckSpoofGuard.h"
#include "kernel/QrelFWCmdClearAllConnection.h"
#include "kernel/QrelFWCmdCreateSpoofGuard.h"
#include "kernel/QrelFWCmdDeleteSpoofGuard.h"
#include "kernel/QrelFWCmdEnableVerbose.h"
#include "kernel/QrelFWCmdGetConnectionCount.h"
#include "kernel/QrelFWCmdGetConnectionStat.h"
#include "kernel/QrelFWCmdGetKifFlags.h"
#include "kernel/QrelFWCmdGetKifStat.h"
#include "kernel/QrelFWCmdGetSpoofGuardStat.h"
#include "kernel/QrelFWCmdGetTCPStrict.h"
#include "kernel/QrelFWCmdGetTimeout.h"
#include "kernel/QrelFWCmdSetAddrSetCfg.h"
#include "kernel/QrelFWCmdSetAllConnection.h"
#include "kernel/QrelFWCmdSetConnectionAttr.h"
#include "kernel/QrelFWCmdSetConnectionByFilter.h"
#include "kernel/QrelFWCmdSetConnectionByList.h"
#include "kernel/QrelFWCmdSetTimeout.h"
#include "kernel/QrelFWCmdSwitch.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWAddressList.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
using ModelTest::refusal;
using ModelTest::Refusal;

namespace {

// The text that vnicPort(3) renders to, with a leading space because the expected strings append
// it directly to "of".
const std::string kVnic = " vnic 00112233-4455-6677-8899-aabbccddeeff.003";
const fw_ether_t kMac{{0x00, 0x50, 0x56, 0x01, 0x02, 0x03}};

// Hands out a new object that the command owns once its constructor has accepted it. If the
// constructor throws, the caller still has to delete it.
CQrelFWAddressEther* mac() {
  return new CQrelFWAddressEther(kMac, false);
}

// Builds a list in the order given, taking any text with a colon as IPv6. The cast is needed
// because the two arms of the conditional are pointers to different classes. An empty initializer
// gives an empty list, which is a valid input to the spoofguard command.
CQrelFWAddressList* ips(std::initializer_list<const char*> texts) {
  auto* list = new CQrelFWAddressList();
  for (const char* t : texts) {
    CQrelFWAddress* a = std::strchr(t, ':')
                            ? static_cast<CQrelFWAddress*>(new CQrelFWAddressIPv6(t, false))
                            : new CQrelFWAddressIPv4(t, false);
    EXPECT_TRUE(list->add(a));
  }
  return list;
}

// Builds a 40-byte connection. Each address has a 16-byte slot, of which IPv4 fills the first four
// bytes, and the ports follow in network order: 1234 is stored as 04 d2. The rest stays zero.
FWConnection_t connection(const char* source, uint16_t sport, const char* destination,
                          uint16_t dport) {
  FWConnection_t c{};
  inet_pton(AF_INET, source, c.raw);
  inet_pton(AF_INET, destination, c.raw + 16);
  ByteOrder::BE::put16(c.raw, 32, sport);
  ByteOrder::BE::put16(c.raw, 34, dport);
  return c;
}

// Fills an address set configuration. A null address leaves the address bytes zero.
FWAddrSetCfg_t cfg(uint32_t op, const char* name, uint32_t family, const char* address) {
  FWAddrSetCfg_t c{};
  ByteOrder::LE::putText(c.raw, FWAddrSetCfg_t::kNameOffset, FWAddrSetID_t::kSize, name);
  c.setOp(op);
  c.setFamily(family);
  // Family 2 means IPv6 in this structure, unlike the flow records, where 2 is IPv4. Mixing the
  // two up would parse the text under the wrong family and store no address.
  if (address) inet_pton(family == 2 ? AF_INET6 : AF_INET, address, c.address());
  return c;
}

TEST(SettingCommands, WriteTheirBodies) {
  // One command and the request it must produce: opcode, exact body size, and the bytes expected
  // at chosen offsets. The command is built through a function so that each exists only while it
  // is checked.
  struct Case {
    std::function<CQrelFWCmd*()> make;
    uint32_t opcode, size;
    std::vector<BodyField> fields;
  };
  FWConnectionFilter_t filter;
  // Gives each byte its own value, 1 to 80, so a shifted or shortened copy shows. The case below
  // expects 4f 50 at offset 78, the end of the filter, followed by four zero bytes up to size 84.
  for (size_t i = 0; i < sizeof filter.raw; ++i) filter.raw[i] = static_cast<uint8_t>(i + 1);
  // Three different connections show that the list is written in order. With an 8-byte head and 40
  // bytes each, the third starts at 8 + 2 * 40 = 88 and the body ends at 128.
  const FWConnection_t conns[3] = {connection("10.0.0.1", 1, "10.0.0.2", 2),
                                   connection("10.0.0.3", 3, "10.0.0.4", 4),
                                   connection("10.0.0.5", 5, "10.0.0.6", 6)};
  const Case cases[] = {
      {[] { return new CQrelFWCmdGetConnectionCount(nullptr); },
       21,
       8,
       {{0, "00 00 00 00 00 00 00 00"}}},
      {[&] { return new CQrelFWCmdSetConnectionByFilter(nullptr, &filter); },
       47,
       84,
       {{0, "01 02 03"}, {78, "4f 50 00 00 00 00"}}},
      {[&] { return new CQrelFWCmdSetConnectionByList(nullptr, 3, conns); },
       30,
       128,
       {{0, "03 00 00 00 00 00 00 00 0a 00 00 01"}, {88, "0a 00 00 05"}}},
      {[] { return new CQrelFWCmdSetConnectionByList(nullptr, 0, nullptr); },
       30,
       8,
       {{0, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdSetAllConnection(nullptr); }, 48, 4, {{0, "00 00 00 00"}}},
      // The start goes big-endian; the first word is always 1.
      {[] { return new CQrelFWCmdGetConnectionStat(nullptr, 9, 2, 255); },
       22,
       20 + 2 * 246,
       {{0, "01 00 00 00 00 00 00 00 00 00 00 ff 02 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetConnectionStat(nullptr, 0, 1, 0x0102030405060708ull); },
       22,
       266,
       {{4, "01 02 03 04 05 06 07 08"}}},
      {[] { return new CQrelFWCmdClearAllConnection(nullptr); }, 37, 4, {{0, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdCreateSpoofGuard(nullptr, ips({"10.0.0.1"}), mac()); },
       23,
       52,
       {{0, "00 50 56 01 02 03 00 00 01 00 00 00 01 00 00 00 0a 00 00 01"}}},
      {[] {
         // Families may be mixed. The records keep the list's order at offsets 12, 52 and 92, with
         // type 1 for IPv4 and 2 for IPv6, and the size is 12 + 3 * 40 = 132. An empty list, as in
         // the next case, still gets one blank record, hence 52 bytes with a count of 0.
         return new CQrelFWCmdCreateSpoofGuard(nullptr, ips({"10.0.0.1", "fe80::1", "10.0.0.3"}),
                                               mac());
       },
       23,
       132,
       {{8, "03 00 00 00 01 00 00 00 0a 00 00 01"},
        {52, "02 00 00 00 fe 80"},
        {92, "01 00 00 00 0a 00 00 03"}}},
      {[] { return new CQrelFWCmdCreateSpoofGuard(nullptr, ips({}), mac()); },
       23,
       52,
       {{6, "00 00 00 00 00 00"}, {12, "00 00 00 00"}}},
      {[] {
         // A set reference counts as a single address. Its record has type 0x0b and carries the
         // set's name as text where an address would be.
         return new CQrelFWCmdCreateSpoofGuard(nullptr, new CQrelFWAddrSetID("trusted", false),
                                               mac());
       },
       23,
       52,
       {{8, "01 00 00 00 0b 00 00 00 74 72 75 73 74 65 64 00"}}},
      // The class takes what the rule language builds: ranges and "any" too.
      {[] {
         // "Any" becomes a record of type 0 with nothing in it, so only the count of 2 shows that
         // it is there. The range has type 3 and stores its first and last address one after the
         // other.
         auto* list = new CQrelFWAddressList();
         EXPECT_TRUE(list->add(new CQrelFWAddressAny()));
         EXPECT_TRUE(list->add(new CQrelFWAddressIPv4Range("10.0.0.1-10.0.0.9", false)));
         return new CQrelFWCmdCreateSpoofGuard(nullptr, list, mac());
       },
       23,
       92,
       {{8, "02 00 00 00 00 00"}, {52, "03 00 00 00 0a 00 00 01 0a 00 00 09"}}},
      {[] { return new CQrelFWCmdDeleteSpoofGuard(nullptr, mac()); },
       24,
       8,
       {{0, "00 50 56 01 02 03 00 00"}}},
      {[] { return new CQrelFWCmdDeleteSpoofGuard(nullptr, nullptr); },
       24,
       8,
       {{0, "00 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdCheckSpoofGuard(nullptr); },
       25,
       10252,
       {{0, "00 00 00 00 00 00 00 00 01 00 00 00 00"}, {10248, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetSpoofGuardStat(nullptr); },
       26,
       56,
       {{48, "00 00 00 00 00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetKifStat(nullptr); },
       27,
       136,
       {{128, "00 00 00 00 00 00 00 00"}}},
      // Component in bits 0-23, level in 24-27.
      {[] { return new CQrelFWCmdEnableVerbose(nullptr, 2, 15); }, 28, 4, {{0, "02 00 00 0f"}}},
      {[] { return new CQrelFWCmdEnableVerbose(nullptr, 1, 0); }, 28, 4, {{0, "01 00 00 00"}}},
      {[] { return new CQrelFWCmdConfigTCPStrict(nullptr, 1); }, 32, 4, {{0, "01 00 00 00"}}},
      {[] { return new CQrelFWCmdConfigTCPStrict(nullptr, 0); }, 32, 4, {{0, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetTCPStrict(nullptr); }, 33, 4, {{0, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdGetKifFlags(nullptr); }, 34, 1316, {{1312, "00 00 00 00"}}},
      // Only the named timeout's value and flag.
      {[] { return new CQrelFWCmdSetTimeout(nullptr, "dfw.tcp.established", 7200); },
       35,
       100,
       {{0, "00 00 00 00 00 00 00 00 20 1c 00 00 00 00 00 00"}, {80, "00 00 01 00"}}},
      {[] { return new CQrelFWCmdGetTimeout(nullptr, "DFW.TS_DIFF"); },
       36,
       100,
       {{76, "00 00 00 00"}, {96, "00 00 00 01"}}},
      {[] { return new CQrelFWCmdGetTimeout(nullptr); }, 36, 100, {{80, "00 00 00 00"}}},
      {[] { return new CQrelFWCmdConfigSharedAddrSet(nullptr, 1); }, 38, 4, {{0, "01 00 00 00"}}},
      // The record's u32 family goes out as a u16; the name is the whole field.
      {[] {
         // This local ends with the lambda, before the body is written, so the expected bytes only
         // come out if the command keeps its own copy.
         FWAddrSetCfg_t c = cfg(FW_ADDRSET_CFG_SET_VALID, "web", 2, "fe80::1");
         // Two marker words that must come out at the same offsets, 60 and 64, right behind the
         // address that ends at 59. The 20 bytes after them are zero in a request, including the
         // two words at 80 and 84 that the reply fills in.
         ByteOrder::LE::put32(c.raw, 60, 0x11);
         ByteOrder::LE::put32(c.raw, 64, 0x22);
         return new CQrelFWCmdSetAddrSetCfg(nullptr, &c);
       },
       40,
       88,
       {{0, "05 00 00 00 77 65 62 00"},
        {36, "00 00 00 00 02 00 00 00 fe 80 00 00"},
        {56, "00 00 00 01 11 00 00 00 22 00 00 00"},
        {68, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
  };
  // The filter and the connections are captured by reference, so they have to stay alive until
  // this loop is done.
  for (const Case& c : cases) {
    std::unique_ptr<CQrelFWCmd> cmd(c.make());
    expectCmdBody(*cmd, c.opcode, c.size, c.fields);
  }
}

// The texts are compared exactly, doubled spaces included. Several commands, such as clear all
// connection and describe spoofguard, are given a port and must still leave it out of their text.
TEST(SettingCommands, RenderTheirTexts) {
  const pyx_port_t vnic = vnicPort(3);
  const FWConnection_t conn = connection("10.1.1.1", 1234, "10.2.2.2", 80);
  // An all-zero filter adds nothing to the text, which leaves the two spaces between "connection"
  // and "of". A start of 0 is likewise left out of the connection stat text, while 255 is shown as
  // 16 hex digits.
  FWConnectionFilter_t filter{};
  const struct {
    std::function<CQrelFWCmd*()> make;
    std::string text;
  } cases[] = {
      {[&] { return new CQrelFWCmdGetConnectionCount(&vnic); },
       "describe connection count of" + kVnic},
      {[] { return new CQrelFWCmdGetConnectionCount(nullptr); }, "describe connection count"},
      {[&] { return new CQrelFWCmdSetConnectionByFilter(&vnic, &filter); },
       "set connection  of" + kVnic},
      {[&] { return new CQrelFWCmdSetConnectionByList(nullptr, 1, &conn); },
       "set connection  with { from 10.1.1.1:1234 to 10.2.2.2:80}"},
      {[&] { return new CQrelFWCmdSetAllConnection(&vnic); }, "set all connection of" + kVnic},
      {[] { return new CQrelFWCmdGetConnectionStat(nullptr, 0, 4, 0); },
       "describe connection stat "},
      {[] { return new CQrelFWCmdGetConnectionStat(nullptr, 0, 4, 255); },
       "describe connection stat  from 0x00000000000000ff"},
      {[&] { return new CQrelFWCmdClearAllConnection(&vnic); }, "clear all connection"},
      {[&] { return new CQrelFWCmdSetConnectionAttr(&vnic, &conn, 2); },
       "set connection attr  of" + kVnic + "OP:2 from 10.1.1.1:1234 to 10.2.2.2:80{}"},
      {[] {
         // A list is rendered in braces with its type before each address. The set reference in
         // the next case has no braces.
         return new CQrelFWCmdCreateSpoofGuard(nullptr, ips({"10.0.0.1", "10.0.0.2"}), mac());
       },
       "create spoofguard with {ip 10.0.0.1, ip 10.0.0.2} and mac 00:50:56:01:02:03"},
      {[] {
         return new CQrelFWCmdCreateSpoofGuard(nullptr, new CQrelFWAddrSetID("t", false), mac());
       },
       "create spoofguard with addrset t and mac 00:50:56:01:02:03"},
      {[&] { return new CQrelFWCmdDeleteSpoofGuard(&vnic, nullptr); }, "delete spoofguard"},
      {[&] { return new CQrelFWCmdCheckSpoofGuard(&vnic); }, "describe spoofguard"},
      {[&] { return new CQrelFWCmdGetSpoofGuardStat(&vnic); }, "describe stat of spoofguard"},
      {[&] { return new CQrelFWCmdGetKifStat(&vnic); }, "describe stat of kif"},
      {[] { return new CQrelFWCmdEnableVerbose(nullptr, 2, 15); }, "debug cp 15"},
      {[] { return new CQrelFWCmdEnableVerbose(nullptr, 1, 3); }, "debug dp 3"},
      {[] { return new CQrelFWCmdConfigTCPStrict(nullptr, 1); }, "enable tcp strict"},
      {[] { return new CQrelFWCmdConfigTCPStrict(nullptr, 0); }, "disable tcp strict"},
      {[&] { return new CQrelFWCmdGetTCPStrict(&vnic); }, "describe tcp strict"},
      {[&] { return new CQrelFWCmdGetKifFlags(&vnic); }, "describe kif flags"},
      {[] { return new CQrelFWCmdSetTimeout(nullptr, "dfw.ip.frag", 1); }, "unimplemented"},
      {[] { return new CQrelFWCmdGetTimeout(nullptr, 3u); }, "describe timeout"},
      {[] { return new CQrelFWCmdConfigSharedAddrSet(nullptr, 1); }, "enable shared addrset"},
      {[] { return new CQrelFWCmdConfigSharedAddrSet(nullptr, 0); }, "disable shared addrset"},
      {[] {
         // The text does not depend on the configuration, so a blank one is enough.
         FWAddrSetCfg_t c{};
         return new CQrelFWCmdSetAddrSetCfg(nullptr, &c);
       },
       "unimplemented"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CQrelFWCmd> cmd(c.make());
    EXPECT_EQ(cmd->toString(), c.text);
  }
}

// Each constructor or setter must throw before a command exists that could be sent. Status and
// message are both compared, so a change of wording also fails here.
TEST(SettingCommands, RefuseWhatTheKernelCannotTake) {
  const struct {
    // Names the case in the failure output, since several cases share a status and a message.
    const char* what;
    std::function<void()> make;
    Refusal expected;
  } cases[] = {
      {"component 0",
       [] { CQrelFWCmdEnableVerbose(nullptr, 0, 1); },
       {7, "unsupported debug component"}},
      {"component 3",
       [] { CQrelFWCmdEnableVerbose(nullptr, 3, 1); },
       {7, "unsupported debug component"}},
      {"level 16", [] { CQrelFWCmdEnableVerbose(nullptr, 1, 16); }, {7, "unsupported debug level"}},
      {"unknown timeout name",
       [] { CQrelFWCmdSetTimeout(nullptr, "dfw.nothing", 1); },
       {56, "unrecognized timeout id 21"}},
      {"timeout index 20",
       [] { CQrelFWCmdGetTimeout(nullptr, 20u); },
       {56, "unrecognized timeout id 20"}},
      {"set timeout index 20",
       [] {
         // The null name must be accepted here, or the case would not reach setTimeout. Valid
         // indexes are 0 to 19. An unknown name is reported as 21 and an index of 20 as itself, so
         // the two messages differ.
         CQrelFWCmdSetTimeout cmd(nullptr, nullptr);
         cmd.setTimeout(20, 1);
       },
       {56, "unrecognized timeout id 20"}},
      {"no connection",
       [] { CQrelFWCmdSetConnectionAttr(nullptr, nullptr, 0); },
       {7, "conn not specified"}},
      {"no filter",
       [] { CQrelFWCmdSetConnectionByFilter(nullptr, nullptr); },
       {3, "connection filter not specified"}},
      {"connections past 32 bits",
       [] { CQrelFWCmdGetConnectionStat(nullptr, 0, 0x1100000, 0); },
       {17, "number of connections: 17825792"}},
      {"listed connections past 32 bits",
       [] {
         // The count is 117440512 but only one connection exists, so the refusal has to come
         // before the array is read. At 40 bytes each the body would need 4697620480 bytes, more
         // than a 32-bit size can hold. The case above passes the same limit with 17825792 records
         // of 246 bytes.
         FWConnection_t one{};
         CQrelFWCmdSetConnectionByList(nullptr, 0x7000000, &one);
       },
       {17, "number of connections: 117440512"}},
  };
  // The temporary commands are built inside refusal, which turns what they throw into a status and
  // text to compare.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.make), c.expected) << c.what;
}

TEST(SettingCommands, CreateSpoofGuardTakesOnlyAListOrASetReferenceOfAtMost256) {
  // Refused objects stay with the caller.
  std::unique_ptr<CQrelFWAddressEther> ether(mac());
  // A lone address is refused although a list holding just this address is accepted. The 1 at the
  // end of the message is the IPv4 type number.
  std::unique_ptr<CQrelFWAddress> single(new CQrelFWAddressIPv4("10.0.0.1", false));
  EXPECT_EQ(refusal([&] { CQrelFWCmdCreateSpoofGuard(nullptr, single.get(), ether.get()); }),
            (Refusal{7, "unsupported address type1"}));

  std::unique_ptr<CQrelFWAddressList> many(new CQrelFWAddressList());
  // One more than the limit. The unique_ptr keeps the list, because a refused list is not taken
  // over.
  for (uint32_t i = 0; i < 257; ++i) {
    in_addr a{htonl(0x0a000000u + i)};
    ASSERT_TRUE(many->add(new CQrelFWAddressIPv4(a, false)));
  }
  // Only the status is compared here, not the message. The same ether object serves both refusals,
  // which works because neither of them takes it.
  EXPECT_EQ(refusal([&] { CQrelFWCmdCreateSpoofGuard(nullptr, many.get(), ether.get()); }).status,
            FW_STATUS_NOT_SUPPORTED);

  // 256 fill the entry exactly.
  auto* full = new CQrelFWAddressList();
  for (uint32_t i = 0; i < 256; ++i) {
    in_addr a{htonl(0x0a000000u + i)};
    full->add(new CQrelFWAddressIPv4(a, false));
  }
  // release() gives up the test's ownership just as the command takes the object. With get() it
  // would be deleted twice.
  CQrelFWCmdCreateSpoofGuard cmd(nullptr, full, ether.release());
  // The size is 12 + 256 * 40 = 10252. The count 256 reads 00 01 00 00 in little-endian, and the
  // last record, at 12 + 255 * 40 = 10212, holds 10.0.0.255.
  expectCmdBody(cmd, 23, 10252, {{8, "00 01 00 00"}, {10212, "01 00 00 00 0a 00 00 ff"}});
}

TEST(SettingCommands, SetConnectionAttrCarriesItsAttributesNewestFirst) {
  const FWConnection_t conn = connection("10.1.1.1", 1234, "10.2.2.2", 80);
  // The operation has four different bytes, so its order shows: 04 03 02 01 in the body and
  // 16909060 in the text.
  CQrelFWCmdSetConnectionAttr cmd(nullptr, &conn, 0x01020304);
  // Without attributes the body is 56 bytes. The connection starts at 12, which puts its ports at
  // 12 + 32 = 44, and the last four bytes, at 52, are still zero.
  expectCmdBody(cmd, 49, 56,
                {{0, "01 00 00 00 00 00 00 00 04 03 02 01 0a 01 01 01"},
                 {44, "04 d2 00 50 00 00 00 00 00 00 00 00"}});
  cmd.addAttrUINT64(4, 1, 5);
  // Added second but expected first, at offset 56. The string entry takes 141 bytes, which moves
  // the older number entry to 56 + 141 = 197. The word at 52 then holds the attribute count 2 and
  // their total length, 0xa3 = 163 = 141 + 22.
  cmd.addAttrSTR(4, "STRING2", 7);
  // 56 + (10 + 12) + (10 + 131)
  expectCmdBody(cmd, 49, 219,
                {{52, "02 00 a3 00"},
                 {56, "04 00 00 00 02 00 00 00 01 00 00 00 53 54 52"},
                 {56 + 141, "04 00 00 00 01 00 00 00 01 00 01 00 00 00 05 00 00 00 00 00 00 00"}});
  // The text lists the attributes in the same newest-first order as the body.
  EXPECT_EQ(cmd.toString(),
            "set connection attr OP:16909060 from 10.1.1.1:1234 to 10.2.2.2:80"
            "{ ID:4 Num:1 STRING2 , ID:4 Num:1  OP:1 Val:5}");
}

}  // namespace
