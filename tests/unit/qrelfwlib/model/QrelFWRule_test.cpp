/*
 * Checks whole rules: building them from parts, rendering them, writing the 330-byte record and
 * reading it back. A rule takes ownership of the parts it is built from, and consistency checks
 * apply both to rules built in code and to rules read from a record. The record has fixed places
 * for addresses, port specs, action, connection specs and tag, so the tests compare or patch bytes
 * at known offsets. Further tests cover parts left null, the address family, which may be set or
 * derived from the addresses, and the internal mark.
 */
#include "model/QrelFWRule.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressEtherRange.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWProtocolSpecDSCP.h"
#include "model/QrelFWProtocolSpecICMPType.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecL4PortRange.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWProtocolSpecTCPFlags.h"
#include "model/QrelFWProtocolSpecTCPOptions.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "qrelfwlib/model/ModelTest.h"
#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

// This and the next helpers allocate parts for the rule constructor. A rule that gets built owns
// them; after a refusal they still belong to the caller.
CQrelFWProtocol* tcp() {
  return new CQrelFWProtocol(true, 6, true, false);
}
CQrelFWProtocol* ip(uint16_t number) {
  return new CQrelFWProtocol(true, number, true, false);
}
// The third argument false makes the number an ethertype, and the rule a layer 2 rule.
CQrelFWProtocol* ether(uint16_t type) {
  return new CQrelFWProtocol(true, type, false, false);
}
CQrelFWAddress* ip4(const char* text) {
  return new CQrelFWAddressIPv4(text, false);
}
// Both the list and its specs carry a direction: 0 for the connection, 1 for the source, 2 for the
// destination. This helper sets it on the list alone, so callers build the specs with a matching
// value.
CQrelFWProtocolSpecList* specs(uint8_t direction, std::initializer_list<CQrelFWProtocolSpec*> s) {
  auto* list = new CQrelFWProtocolSpecList(direction);
  for (auto* spec : s) list->add(spec);
  return list;
}
CQrelFWRuleAction* logged(CQrelFWRuleAction* a) {
  a->setLog();
  return a;
}

// Writes the rule over a pattern, so a byte that the rule skips shows up as dd.
FWRule_t recordOf(const CQrelFWRule& rule) {
  FWRule_t r;
  std::memset(r.raw, 0xdd, sizeof r.raw);
  uint32_t written = 0;
  EXPECT_TRUE(rule.toMessage(r.raw, sizeof r.raw, &written));
  EXPECT_EQ(written, 330u);
  return r;
}

// Rows check chosen stretches of the record and not all 330 bytes; the second write in the loop is
// compared in full.
struct Bytes {
  size_t offset;
  std::string hex;
};

TEST(Rule, RoundTripsThroughRecordAndText) {
  struct Case {
    const char* name;
    std::function<CQrelFWRule*()> make;
    std::string text;
    std::vector<Bytes> bytes;
  };
  // The rows use this layout: id at 0, position at 4, source at 12, destination at 52, source
  // ports at 92, destination ports at 130, action at 168, flags at 236, family at 237, protocol
  // number at 240, connection specs at 242, tag at 298. In byte 236, bit 0 means a source, bit 1 a
  // destination, bit 2 a defined protocol, bit 3 a negated one, bit 4 an IP protocol rather than
  // an ethertype, and bits 6-7 hold the direction.
  const Case cases[] = {
      {"ports, family and tag",
       [] {
         // Byte 236 is 55: source 1, protocol 4, IP protocol 16 and direction in, 1 << 6 = 64,
         // which add up to 85. The two bytes before it, 02 01, are the end of the action: drop
         // with log.
         auto* r = new CQrelFWRule(1010, 3, 1, tcp(), nullptr, ip4("10.0.0.1"), nullptr, nullptr,
                                   specs(2, {new CQrelFWProtocolSpecL4Port(2, 80, false)}),
                                   logged(new CQrelFWRuleActionDrop()));
         // A family set by hand is stored as 01 with byte 239 left 0, and the text gains "inet".
         r->setAddressFamily(1);
         r->setTag("web");
         return r;
       },
       "rule 1010 at 3 in inet protocol tcp from ip 10.0.0.1 to any port 80 drop with log tag "
       "'web';",
       {{0, "f2 03 00 00 03 00 00 00 00 00 00 00"},
        {12, "01 00 00 00 0a 00 00 01"},
        {130, "0a 00 00 50"},
        {234, "02 01 55 01 00 00 06 00"},
        {298, "77 65 62 00"}}},
      {"layer 2",
       [] {
         // An ethertype is stored high byte first, 08 00, while IP protocol 6 is stored as 06 00.
         // With no action given, both the text and the record say accept.
         return new CQrelFWRule(7, 1, 0, ether(0x0800), nullptr,
                                new CQrelFWAddressEther("00:11:22:33:44:55", true), nullptr,
                                nullptr, nullptr, nullptr);
       },
       "rule 7 at 1 inout ethertype 0x0800 from not mac 00:11:22:33:44:55 to any accept;",
       {{12, "07 00 01 00 00 11 22 33 44 55"}, {234, "01 00 05 00 00 00 08 00"}}},
      {"layer 2 with a MAC range",
       [] {
         // Byte 236 is 86: destination 2, protocol 4 and direction out, 2 << 6 = 128. The absent
         // source contributes no bit and renders as any.
         return new CQrelFWRule(6, 0, 2, ether(0x86dd), nullptr, nullptr, nullptr,
                                new CQrelFWAddressEtherRange("00:00:00:00:01:00-00:00:00:00:00:ff"),
                                nullptr, new CQrelFWRuleActionDrop());
       },
       "rule 6 at 0 out ethertype 0x86dd from any to mac 00:00:00:00:01:00-00:00:00:00:00:ff "
       "drop;",
       {{52, "08 00 00 00 00 00 00 00 01 00 00 00 00 00 00 ff"}, {236, "86 00 00 00 86 dd"}}},
      {"family derived from IPv4",
       [] {
         // No family is set, so it is derived from the IPv4 addresses: 01 in byte 237 and the mark
         // 20 in byte 239. The text does not mention it. Position -1 is written as ff ff ff ff.
         return new CQrelFWRule(
             2, -1, 2, ip(17), nullptr, new CQrelFWAddressIPv4CIDR("10.0.0.0/8", 0), nullptr,
             ip4("10.9.9.9"), specs(2, {new CQrelFWProtocolSpecL4PortSet(2, "53,1000-2000")}),
             new CQrelFWRuleActionReject());
       },
       "rule 2 at -1 out protocol udp from ip 10.0.0.0/8 to ip 10.9.9.9 port {1000-2000, 53} "
       "reject;",
       {{4, "ff ff ff ff"}, {130, "1a 00 03 00 03 e8 07 d0 00 35"}, {236, "97 01 00 20 11 00"}}},
      {"family derived from IPv6",
       [] {
         // An IPv6 source derives family 02 with the same mark. The ICMP spec lands in the slot at
         // 242 + 4 = 246, where 03 says that both type and code are given.
         return new CQrelFWRule(
             4, 0, 1, ip(58), specs(0, {new CQrelFWProtocolSpecICMPType(0, 128, 0, false)}),
             new CQrelFWAddressIPv6("fe80::1", false), nullptr, nullptr, nullptr, nullptr);
       },
       "rule 4 at 0 in protocol ipv6-icmp typecode 128:0 from ip fe80::1 to any accept;",
       {{236, "55 02 00 20 3a 00"}, {242, "00 00 00 00 30 00 03 00 00 00 80 00"}}},
      {"connection specs and any source object",
       [] {
         // The source is an any object, yet it is written like a missing one: bit 0 of byte 236
         // stays clear, giving 96 and not 97. At 242, DSCP 10 and stateless pack to 10 * 32 + 1 =
         // 321 = 0x0141, written 41 01.
         return new CQrelFWRule(
             5, 0, 2, tcp(),
             specs(0, {new CQrelFWProtocolSpecStateless(), new CQrelFWProtocolSpecDSCP(10),
                       new CQrelFWProtocolSpecTCPFlags(0, 2, false)}),
             new CQrelFWAddressAny(), nullptr, ip4("10.0.0.2"), nullptr,
             new CQrelFWRuleActionJumpto("next"));
       },
       "rule 5 at 0 out protocol tcp with {stateless, dscp 10, flag 0x0002} from any to ip "
       "10.0.0.2 jumpto next;",
       {{12, "00 00 00 00 00 00 00 00"},
        {236, "96 01 00 20"},
        {242, "41 01 00 00 20 00 02 00"},
        {168, "6e 65 78 74 00"}}},
      {"tcp options, negated source ports, address set",
       [] {
         // TCP options go to their own slot at 242 + 12 = 254, and the flags slot before it stays
         // zero. An address set yields no family, so bytes 237 to 239 are 0.
         static const uint8_t options[] = {0x01, 0x03, 0x03, 0x07};
         return new CQrelFWRule(
             11, 4, 0, tcp(), specs(0, {new CQrelFWProtocolSpecTCPOptions(0, options, 4, true)}),
             new CQrelFWAddrSetID("web", true),
             specs(1, {new CQrelFWProtocolSpecL4PortRange(1, 1024, 65535, true)}), nullptr, nullptr,
             new CQrelFWRuleActionAccept());
       },
       "rule 11 at 4 inout protocol tcp not tcpoptions 0x01030307 from not addrset web not port "
       "1024-65535 to any accept;",
       {{12, "0b 00 01 00 77 65 62 00"},
        {92, "15 00 04 00 ff ff 00 00"},
        {236, "15 00 00 00 06 00"},
        {242, "00 00 00 00 00 00 00 00 00 00 00 00 2c 00 04 00 01 03 03 07 00"}}},
      {"negated protocol",
       [] {
         // Byte 236 is 5c: defined 4, negated 8, IP protocol 16 and direction in 64.
         return new CQrelFWRule(9, 2, 1, new CQrelFWProtocol(true, 17, true, true), nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       "rule 9 at 2 in not protocol udp from any to any accept;",
       {{236, "5c 00 00 00 11 00"}}},
      {"snat",
       [] {
         // An undefined protocol leaves bit 2 clear and its number 0, but bit 4 still records an
         // IP protocol, so the rule counts as layer 3 and may carry NAT.
         return new CQrelFWRule(3, 0, 2, new CQrelFWProtocol(false, 0, true, false), nullptr,
                                nullptr, nullptr, nullptr, nullptr,
                                new CQrelFWRuleActionSNAT(ip4("192.168.0.1")));
       },
       "rule 3 at 0 out protocol any from any to any snat ip 192.168.0.1;",
       {{236, "90 00 00 00 00 00"}, {168, "01 00 00 00 c0 a8 00 01"}}},
      {"dnat with port",
       [] {
         // The largest 32-bit id must survive as an unsigned number. The DNAT port sits at 168 +
         // 40 = 208: 8080 = 0x1f90.
         return new CQrelFWRule(4294967295u, 0, 1, tcp(), nullptr, nullptr, nullptr,
                                ip4("10.0.0.1"), nullptr,
                                new CQrelFWRuleActionDNAT(ip4("10.1.1.1"), 0, 8080, 0));
       },
       "rule 4294967295 at 0 in protocol tcp from any to ip 10.0.0.1 dnat ip 10.1.1.1 port 8080;",
       {{0, "ff ff ff ff"}, {208, "1f 90 00 00 01"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CQrelFWRule> rule(c.make());
    EXPECT_EQ(rule->toString(), c.text);
    FWRule_t r = recordOf(*rule);
    for (const auto& b : c.bytes) {
      EXPECT_EQ(hex(r.raw, b.offset, (b.hex.size() + 1) / 3), b.hex) << "at " << b.offset;
    }
    std::unique_ptr<CQrelFWRule> back(CQrelFWRule::newFromMsgBuf(&r));
    EXPECT_EQ(back->toString(), c.text);
    // Writing the reread rule must reproduce all 330 bytes, which also catches fields the text
    // leaves out.
    EXPECT_EQ(hex(recordOf(*back).raw, 0, 330), hex(r.raw, 0, 330));
  }
}

TEST(Rule, AnySourceWritesNothingAndDerivedFamilyStaysUnset) {
  CQrelFWRule rule(1, 0, 0, tcp(), nullptr, new CQrelFWAddressAny(), nullptr, ip4("10.0.0.1"),
                   nullptr, nullptr);
  FWRule_t r = recordOf(rule);
  EXPECT_EQ(r.raw[236] & 1, 0);
  EXPECT_TRUE(allZero(r.raw, 12, 40));
  EXPECT_TRUE(allZero(r.raw, 8, 4));
  std::unique_ptr<CQrelFWRule> back(CQrelFWRule::newFromMsgBuf(&r));
  // Reading gives null for the source, not an any object. The family is 0 although byte 237 holds
  // 1, because the mark in byte 239 says that it was derived and not set.
  EXPECT_EQ(back->getSource(), nullptr);
  EXPECT_EQ(back->getAddressFamily(), 0u);
  EXPECT_EQ(r.raw[237], 1);
}

// A parse leaves empty spec lists, "any" ends and a plain accept out (null)
// and marks the lists given: the rule must write, render and trace exactly
// as one built from every part.
TEST(Rule, NullPartsWriteRenderAndTraceAsEmptyListsAnyAndAccept) {
  struct Built {
    FWRule_t record;
    std::string text;
    std::vector<std::string> lines;
  };
  // With "whole" set, the optional parts are empty lists, an any source and a plain accept;
  // otherwise they are null. A destination port, when asked for, goes to both variants, so a
  // filled list is compared beside the missing ones.
  const auto build = [](bool whole, bool withPorts) {
    CQrelFWProtocolSpecList* dstPorts =
        withPorts ? specs(2, {new CQrelFWProtocolSpecL4Port(2, 443, false)})
                  : (whole ? specs(2, {}) : nullptr);
    CQrelFWRule rule(7, 3, 1, tcp(), whole ? specs(0, {}) : nullptr,
                     whole ? new CQrelFWAddressAny() : nullptr, whole ? specs(1, {}) : nullptr,
                     ip4("10.0.0.9"), dstPorts, whole ? new CQrelFWRuleActionAccept() : nullptr);
    if (!whole) rule.markSpecListsGiven();
    // The trace level and the capture must be in place before the rule is written and rendered,
    // since those steps produce the lines to compare.
    testing::ScopedLevel level(FW_LOG_RULE, 2);
    LogCapture capture;
    // Braced initialisers run left to right, so both variants write first and render second, and
    // their trace lines come in the same order. The lines are collected after that.
    Built built{recordOf(rule), rule.toString(), {}};
    built.lines = LogCapture::lines();
    return built;
  };
  for (bool withPorts : {false, true}) {
    const Built whole = build(true, withPorts);
    const Built parsed = build(false, withPorts);
    EXPECT_EQ(std::memcmp(parsed.record.raw, whole.record.raw, sizeof whole.record.raw), 0);
    EXPECT_EQ(parsed.text, whole.text);
    EXPECT_EQ(parsed.lines, whole.lines);
    // Two empty traces would also be equal; this proves that the rule was really traced.
    EXPECT_GE(whole.lines.size(), 5u);
  }
}

TEST(Rule, InternalMarkIsReadButNotWritten) {
  CQrelFWRule rule(8, 0, 1, tcp(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The tag field has 32 bytes, so 31 characters and a NUL fit, and a longer text is cut without a
  // refusal. The last tag byte is 298 + 31 = 329.
  rule.setTag(std::string(40, 't').c_str());
  EXPECT_EQ(std::string(rule.getTag()), std::string(31, 't'));
  FWRule_t r = recordOf(rule);
  EXPECT_EQ(r.raw[329], 0);
  // Bit 7 of byte 239 is the internal mark, set here by hand because the rule does not write it.
  r.raw[239] |= 0x80;
  std::unique_ptr<CQrelFWRule> back(CQrelFWRule::newFromMsgBuf(&r));
  EXPECT_TRUE(back->isInternal());
  EXPECT_EQ(back->toString(),
            "# internal # rule 8 at 0 in protocol tcp from any to any accept tag '" +
                std::string(31, 't') + "';");
  // The rule has no addresses, so there is no derived-family mark either, and the whole byte is 0.
  EXPECT_EQ(recordOf(*back).raw[239], 0);
  uint8_t small[329];
  // One byte short of the 330 returns false, and a null count pointer is accepted.
  EXPECT_FALSE(rule.toMessage(small, sizeof small, nullptr));
}

// Every refused combination leaves the parts with the caller; the unique
// pointers free them, so a leak or a double free shows under the sanitizers.
TEST(Rule, ConstructionChecksRefuseCombinations) {
  struct Case {
    const char* name;
    uint32_t direction;
    std::function<CQrelFWProtocol*()> protocol;
    std::function<CQrelFWProtocolSpecList*()> conn;
    std::function<CQrelFWAddress*()> src;
    std::function<CQrelFWAddress*()> dst;
    std::function<CQrelFWProtocolSpecList*()> dstPorts;
    std::function<CQrelFWRuleAction*()> action;
    Refusal expected;
  };
  // The null pointer constant converts to each of the pointer types, so one lambda serves for
  // every optional part.
  auto none = [] { return nullptr; };
  auto mac = [] { return new CQrelFWAddressEther("00:11:22:33:44:55", false); };
  auto v4 = [] { return ip4("10.0.0.1"); };
  auto v6 = [] { return new CQrelFWAddressIPv6("::1", false); };
  // Direction 2 makes this a destination port; the next list uses direction 0, a port given for
  // the connection as a whole.
  auto port = [] { return specs(2, {new CQrelFWProtocolSpecL4Port(2, 80, false)}); };
  auto connPort = [] { return specs(0, {new CQrelFWProtocolSpecL4Port(0, 80, false)}); };
  auto flags = [] { return specs(0, {new CQrelFWProtocolSpecTCPFlags(0, 2, false)}); };
  auto icmpType = [] { return specs(0, {new CQrelFWProtocolSpecICMPType(0, 8, false)}); };
  auto snat = [] { return new CQrelFWRuleActionSNAT(ip4("10.0.0.1")); };
  auto dnat = [] { return new CQrelFWRuleActionDNAT(ip4("10.0.0.1"), 0, 0); };
  // NAT needs a layer 3 rule, and SNAT also direction out. Layer 3 rules take no MAC addresses and
  // layer 2 rules no IP addresses, and the two ends must not mix IPv4 with IPv6. ICMP types, ports
  // and TCP flags need their matching protocol, and a negated TCP does not count as TCP. A port
  // may be given for the connection or for an end, but not for both.
  const Case cases[] = {
      {"layer 2 nat",
       2,
       [] { return ether(0x0800); },
       none,
       none,
       none,
       none,
       dnat,
       {7, "cannot accept layer2 NAT rule!"}},
      {"snat inbound",
       1,
       tcp,
       none,
       none,
       none,
       none,
       snat,
       {7, "SNAT rule direction is not out!"}},
      {"layer 3 mac source",
       0,
       tcp,
       none,
       mac,
       none,
       none,
       none,
       {51, "layer3 rule src address is MAC"}},
      {"layer 3 mac destination",
       0,
       tcp,
       none,
       none,
       mac,
       none,
       none,
       {51, "layer3 rule dst address is MAC"}},
      {"layer 2 ip source",
       0,
       [] { return ether(0x0806); },
       none,
       v4,
       none,
       none,
       none,
       {51, "layer2 rule src address is IP"}},
      {"layer 2 ip destination",
       0,
       [] { return ether(0x0806); },
       none,
       none,
       v6,
       none,
       none,
       {51, "layer2 rule dst address is IP"}},
      {"mixed versions",
       0,
       tcp,
       none,
       v4,
       v6,
       none,
       none,
       {51, "rule src and dst are different version of IP addresses"}},
      {"icmp type with tcp",
       0,
       tcp,
       icmpType,
       none,
       none,
       none,
       none,
       {7, "cannot accept icmp type while icmp protocol is not specified"}},
      {"port with icmp",
       0,
       [] { return ip(1); },
       none,
       none,
       none,
       port,
       none,
       {7, "cannot accept tcp/udp port while tcp/udp protocol is not specified"}},
      {"port without protocol",
       0,
       [] { return new CQrelFWProtocol(false, 0, true, false); },
       none,
       none,
       none,
       port,
       none,
       {7, "cannot accept tcp/udp port while tcp/udp protocol is not specified"}},
      {"port with negated tcp",
       0,
       [] { return new CQrelFWProtocol(true, 6, true, true); },
       none,
       none,
       none,
       port,
       none,
       {7, "cannot accept tcp/udp port while tcp/udp protocol is not specified"}},
      {"tcp flags with udp",
       0,
       [] { return ip(17); },
       flags,
       none,
       none,
       none,
       none,
       {7, "cannot accept tcp flags/options while tcp protocol is not specified"}},
      {"ports on both levels",
       0,
       tcp,
       connPort,
       none,
       none,
       port,
       none,
       {7, "cannot accept both connection-level and direction-level specification for port"}},
      {"direction 3", 3, tcp, none, none, none, none, none, {40, "invalid rule action id: 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CQrelFWProtocol> protocol(c.protocol());
    std::unique_ptr<CQrelFWProtocolSpecList> conn(c.conn());
    std::unique_ptr<CQrelFWAddress> src(c.src()), dst(c.dst());
    std::unique_ptr<CQrelFWProtocolSpecList> dstPorts(c.dstPorts());
    std::unique_ptr<CQrelFWRuleAction> action(c.action());
    EXPECT_EQ(refusal([&] {
                // The parts are only lent through get(). Should the constructor accept a row by
                // mistake, the rule and the unique pointers would both free them.
                CQrelFWRule rule(1, 0, c.direction, protocol.get(), conn.get(), src.get(), nullptr,
                                 dst.get(), dstPorts.get(), action.get());
              }),
              c.expected);
  }
  // The counterpart to the port refusals: UDP may have ports as well as TCP. Here the rule is
  // built and keeps the parts.
  CQrelFWRule udp(1, 0, 0, ip(17), nullptr, nullptr, nullptr, nullptr, port(), nullptr);
  EXPECT_EQ(udp.toString(), "rule 1 at 0 inout protocol udp from any to any port 80 accept;");
}

TEST(Rule, RecordsGetTheSameChecks) {
  CQrelFWRule out(3, 0, 2, tcp(), nullptr, nullptr, nullptr, nullptr, nullptr,
                  new CQrelFWRuleActionSNAT(ip4("10.0.0.1")));
  FWRule_t r = recordOf(out);
  // Keeps the six low bits and turns the direction in bits 6-7 from out (2) to in (1).
  r.raw[236] = static_cast<uint8_t>((r.raw[236] & 0x3f) | (1 << 6));
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&r); }),
            (Refusal{7, "SNAT rule direction is not out!"}));
  // Setting both bits makes the direction 3, outside the range 0-2.
  r.raw[236] |= 0xc0;
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&r); }).status, 40u);

  CQrelFWRule dnat(4, 0, 1, tcp(), nullptr, nullptr, nullptr, nullptr, nullptr,
                   new CQrelFWRuleActionDNAT(ip4("10.1.1.1"), 0, 0));
  FWRule_t d = recordOf(dnat);
  d.raw[236] &= static_cast<uint8_t>(~0x10);  // the protocol becomes an ethertype
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&d); }),
            (Refusal{7, "cannot accept layer2 NAT rule!"}));

  CQrelFWRule v4rule(3, 0, 1, tcp(), nullptr, ip4("10.0.0.1"), nullptr, nullptr, nullptr, nullptr);
  FWRule_t a = recordOf(v4rule);
  a.raw[237] = 2;
  // The record was written with the derived mark, under which the stored family does not count as
  // set. Without the mark, family 2 is checked against the address.
  a.raw[239] = 0;  // an explicit family, against the IPv4 source
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&a); }),
            (Refusal{55, "af conflicts with rule address"}));
  a.raw[237] = 3;
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&a); }),
            (Refusal{55, "unsupported address family 3"}));
  FWRule_t b = recordOf(v4rule);
  b.raw[12] = 10;  // a source of a type the reader refuses
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&b); }),
            (Refusal{33, "unknown address type: 10"}));
  FWRule_t c = recordOf(v4rule);
  // 246 and 254 are the two spec slots of the connection area that starts at 242, and the shift
  // puts kind 5 into the header. Both slots then name the same kind, which a list accepts once.
  c.raw[246] = 5 << 3;  // tcp options in the flags slot and again in the options slot
  c.raw[254] = 5 << 3;
  EXPECT_EQ(refusal([&] { delete CQrelFWRule::newFromMsgBuf(&c); }),
            (Refusal{41, "duplicate definition of protocol spec of tcp options"}));
}

TEST(Rule, AddressFamilyMustAgreeWithAddresses) {
  CQrelFWRule v4(1, 0, 0, tcp(), nullptr, ip4("10.0.0.1"), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(refusal([&] { v4.setAddressFamily(2); }),
            (Refusal{55, "af conflicts with rule address"}));
  EXPECT_EQ(refusal([&] { v4.setAddressFamily(3); }),
            (Refusal{55, "unsupported address family 3"}));
  // 0 means no family and is accepted beside the IPv4 source; 1 agrees with it.
  v4.setAddressFamily(0);
  v4.setAddressFamily(1);
  EXPECT_EQ(v4.getAddressFamily(), 1u);
  CQrelFWRule l2(1, 0, 0, ether(0x0806), nullptr, nullptr, nullptr,
                 new CQrelFWAddressEther("00:11:22:33:44:55", false), nullptr, nullptr);
  // With a MAC address in the rule, even a supported family is refused.
  EXPECT_EQ(refusal([&] { l2.setAddressFamily(1); }).status, 55u);
  // The setter checks the direction too, and reports it with the same status as the constructor.
  EXPECT_EQ(refusal([&] { l2.setDirection(4); }), (Refusal{40, "invalid rule action id: 4"}));
}

}  // namespace
}  // namespace QrelFirewall
