/*
 * Exercises the single-address classes: how each is built from text, from binary values or from a
 * 40-byte record, and how it is written and printed again. One table drives the round trips from
 * object to record and back, and others list the inputs that must be refused with an exact status
 * and message. Further tests cover prefix spellings, the unusual order of MAC ranges, malformed
 * records, flag bits, ordering and the type predicates.
 */
#include "model/QrelFWAddress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressEtherMask.h"
#include "model/QrelFWAddressEtherRange.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWAddressIPv6CIDR.h"
#include "model/QrelFWAddressIPv6Range.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;
using Make = std::function<CQrelFWAddress*()>;

// One round-trip case. Only the bytes from offset onwards that payload spells out are compared
// with fixed values; the second writing then covers the whole record.
struct RoundTrip {
  const char* name;
  Make make;
  std::string text;      // text of the object as built
  uint16_t type;         // record type at 0
  uint8_t flags;         // byte 2
  size_t offset;         // where the expected payload bytes start
  std::string payload;   // bytes at offset
  std::string readBack;  // text after record -> object; empty: the same text
};

// Writes an address into a zeroed record and checks that exactly 40 bytes are reported, whatever
// the address class.
FWAddress_t record(const CQrelFWAddress& a) {
  FWAddress_t r;
  std::memset(r.raw, 0, sizeof r.raw);
  uint32_t written = 0;
  EXPECT_TRUE(a.toMessage(r.raw, sizeof r.raw, &written));
  EXPECT_EQ(written, 40u);
  return r;
}

TEST(Address, RoundTripsThroughRecordAndText) {
  const std::string ip6first = "20 01 0d b8 00 00 00 00 00 00 00 00 00 00 ff ff";
  const std::string ip6last = "20 01 0d b9 00 00 00 00 00 00 00 00 00 00 00 01";
  const RoundTrip cases[] = {
      {"any", [] { return new CQrelFWAddressAny(); }, "any", 0, 0, 4, "00", ""},
      {"ipv4 negated", [] { return new CQrelFWAddressIPv4("10.1.2.3", true); }, "not ip 10.1.2.3",
       1, 1, 4, "0a 01 02 03", ""},
      {"ipv6", [] { return CQrelFWAddress::newFromString(1, "2001:db8::1"); }, "ip 2001:db8::1", 2,
       0, 4, "20 01 0d b8 00 00 00 00 00 00 00 00 00 00 00 01", ""},
      {"ipv4 range", [] { return CQrelFWAddress::newFromString(1, "10.0.0.1-10.0.0.9"); },
       "ip 10.0.0.1-10.0.0.9", 3, 0, 4, "0a 00 00 01 0a 00 00 09", ""},
      {"ipv4 range with blanks",
       [] { return CQrelFWAddress::newFromString(1, " 10.0.0.1 - 10.0.0.9"); },
       "ip 10.0.0.1-10.0.0.9", 3, 0, 4, "0a 00 00 01 0a 00 00 09", ""},
      // Ordered as one 128-bit number though its last word is the larger.
      {"ipv6 range across words",
       [] { return CQrelFWAddress::newFromString(1, "2001:db8::ffff-2001:db9::1"); },
       "ip 2001:db8::ffff-2001:db9::1", 4, 0, 4, ip6first + " " + ip6last, ""},
      {"ipv6 range of one address",
       [] { return new CQrelFWAddressIPv6Range("fe80::1-fe80::1", true); },
       "not ip fe80::1-fe80::1", 4, 1, 20, "fe 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01", ""},
      {"ipv4 network by prefix", [] { return CQrelFWAddress::newFromString(1, "10.1.2.3/24"); },
       "ip 10.1.2.3/24", 5, 0, 4, "0a 01 02 00 18", "ip 10.1.2.0/24"},
      {"ipv4 network by mask",
       [] { return CQrelFWAddress::newFromString(1, "10.1.2.3/255.255.255.0"); }, "ip 10.1.2.3/24",
       5, 0, 4, "0a 01 02 00 18", "ip 10.1.2.0/24"},
      {"ipv4 network prefix 0", [] { return new CQrelFWAddressIPv4CIDR(v4("10.1.2.3"), 0, false); },
       "ip 10.1.2.3/0", 5, 0, 4, "00 00 00 00 00", "ip 0.0.0.0/0"},
      {"ipv6 network", [] { return CQrelFWAddress::newFromString(1, "2001:db8:1::1/36"); },
       "ip 2001:db8:1::1/36", 6, 0, 4, "20 01 0d b8 00 00 00 00 00 00 00 00 00 00 00 00 24",
       "ip 2001:db8::/36"},
      {"ipv6 network by mask",
       [] { return new CQrelFWAddressIPv6CIDR("2001:db8::/ffff:ffff::", 1); },
       "not ip 2001:db8::/32", 6, 1, 20, "20", ""},
      {"mac", [] { return CQrelFWAddress::newFromString(2, "0:11:22:33:44:5"); },
       "mac 00:11:22:33:44:05", 7, 0, 4, "00 11 22 33 44 05", ""},
      {"mac with mask",
       [] { return CQrelFWAddress::newFromString(2, "00:11:22:33:44:55/ff:ff:ff:00:00:00"); },
       "mac 00:11:22:33:44:55/ff:ff:ff:00:00:00", 9, 0, 4, "00 11 22 33 44 55 ff ff ff 00 00 00",
       ""},
      {"address set", [] { return new CQrelFWAddrSetID("web-tier", true); }, "not addrset web-tier",
       11, 1, 4, "77 65 62 2d 74 69 65 72 00", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CQrelFWAddress> a(c.make());
    EXPECT_EQ(a->toString(), c.text);
    FWAddress_t r = record(*a);
    EXPECT_EQ(r.type(), c.type);
    EXPECT_EQ(r.raw[2], c.flags);
    // Each byte prints as two digits with a blank between bytes, so n bytes take 3n - 1
    // characters. "0a 01 02 03" has 11 characters, and (11 + 1) / 3 gives 4 bytes.
    EXPECT_EQ(hex(r.raw, c.offset, (c.payload.size() + 1) / 3), c.payload);
    // newFromMsgBuf() picks the class from the record type, and the caller owns the result.
    std::unique_ptr<CQrelFWAddress> back(CQrelFWAddress::newFromMsgBuf(&r));
    EXPECT_EQ(back->getType(), a->getType());
    EXPECT_EQ(back->toString(), c.readBack.empty() ? c.text : c.readBack);
    // Writing the reread object must give the same 40 bytes. This holds for networks too, because
    // their host bits were already cleared by the first writing.
    EXPECT_EQ(hex(record(*back).raw, 0, 40), hex(r.raw, 0, 40));
  }
}

TEST(Address, RefusesBadInputWithStatusAndMessage) {
  // build must throw; expected holds the status and the message.
  struct Case {
    const char* name;
    std::function<void()> build;
    Refusal expected;
  };
  // Returns a deferred call, so the exception is raised inside refusal() and not while the table
  // is being built. The delete matters only when the text is wrongly accepted.
  auto text = [](FWAddrSetType_t kind, const char* t) {
    return [=] { delete CQrelFWAddress::newFromString(kind, t); };
  };
  // Ranges and networks refused from text report the whole input, while those refused from binary
  // values report the value itself, such as "invalid ipv4 cidr: 33". MAC ranges print their parsed
  // bytes, so 0:0:0:0:0:1 comes back as 00:00:00:00:00:01. An unknown set kind has its own status,
  // 7, and an overlong set id has 32.
  const Case cases[] = {
      {"empty ipv4 range", text(1, "10.0.0.5-10.0.0.5"), {33, "10.0.0.5-10.0.0.5"}},
      {"reversed ipv4 range", text(1, "10.0.0.9-10.0.0.1"), {33, "10.0.0.9-10.0.0.1"}},
      {"reversed ipv6 range",
       text(1, "2001:db9::1-2001:db8::ffff"),
       {33, "2001:db9::1-2001:db8::ffff"}},
      {"non-contiguous mask", text(1, "10.1.2.3/255.0.255.0"), {33, "10.1.2.3/255.0.255.0"}},
      {"prefix 33", text(1, "10.1.2.3/33"), {33, "10.1.2.3/33"}},
      {"ipv6 prefix 129", text(1, "::1/129"), {33, "::1/129"}},
      {"mac as ip", text(1, "00:11:22:33:44:55"), {33, "00:11:22:33:44:55"}},
      {"bad ipv4", text(1, "10.0.0.256"), {33, "10.0.0.256"}},
      {"bad mac", text(2, "00:11:22:33:44"), {33, "00:11:22:33:44"}},
      {"mask byte 256",
       text(2, "100:11:22:33:44:55/ff:ff:ff:ff:ff:ff"),
       {33, "100:11:22:33:44:55/ff:ff:ff:ff:ff:ff"}},
      {"unknown set kind", text(3, "10.0.0.1"), {7, "unsupported address set type3"}},
      {"ipv4 range binary",
       [] { CQrelFWAddressIPv4Range(v4("10.0.0.9"), v4("10.0.0.1"), false); },
       {33, "invalid IPv4 range: 10.0.0.9 - 10.0.0.1"}},
      {"ipv6 range binary",
       [] { CQrelFWAddressIPv6Range(v6("2001:db9::1"), v6("2001:db8::ffff"), false); },
       {33, "invalid IPv6 range: 2001:db9::1 - 2001:db8::ffff"}},
      {"ipv4 cidr binary",
       [] { CQrelFWAddressIPv4CIDR(v4("10.0.0.0"), 33, false); },
       {33, "invalid ipv4 cidr: 33"}},
      {"ipv6 cidr binary",
       [] { CQrelFWAddressIPv6CIDR(v6("::"), 129, false); },
       {33, "invalid ipv6 cidr: 129"}},
      {"reversed mac range",
       [] { CQrelFWAddressEtherRange("02:00:00:00:00:00-01:00:00:00:00:00"); },
       {33, "invalid ethernet range: 02:00:00:00:00:00-01:00:00:00:00:00"}},
      {"empty mac range",
       [] { CQrelFWAddressEtherRange("00:00:00:00:00:01-0:0:0:0:0:1"); },
       {33, "invalid ethernet range: 00:00:00:00:00:01-00:00:00:00:00:01"}},
      {"set id of 36",
       [] { CQrelFWAddrSetID(std::string(36, 'x').c_str(), false); },
       {32, "id is too long: " + std::string(36, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.build), c.expected);
  }
  // The longest id that fits: 35 characters and a terminator fill the 36 bytes that a record has
  // for it after its four leading bytes.
  CQrelFWAddrSetID longest(std::string(35, 'x').c_str(), false);
  EXPECT_EQ(longest.toString(), "addrset " + std::string(35, 'x'));
}

// Prefixes of one or two digits are read directly; every other spelling
// the general reading takes or refuses as before.
TEST(Address, IPv4NetworkPrefixesAsWritten) {
  struct Case {
    const char* text;
    int prefix;  // -1: refused
  };
  const Case cases[] = {
      {"10.0.0.0/0", 0},    {"10.0.0.0/8", 8},   {"10.0.0.0/08", 8},  {"10.1.2.0/24", 24},
      {"10.1.2.3/32", 32},  {"10.1.2.3/33", -1}, {"10.1.2.3/99", -1}, {"10.1.2.3/008", 8},
      {"10.1.2.3/+8", 8},   {"10.1.2.3/ 8", 8},  {"10.1.2.3/8 ", -1}, {"10.1.2.3/-1", -1},
      {"10.1.2.3/", -1},    {"10.1.2.3/8a", -1}, {"10.1.2.3/a", -1},  {"10.1.2.3/255.255.0.0", 16},
      {"10.1.2.300/8", -1}, {"10.1.2.3", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.prefix < 0) {
      // Only the status is compared, because the message is not what these cases are about.
      EXPECT_EQ(refusal([&] { CQrelFWAddressIPv4CIDR(c.text, false); }).status, 33u);
      continue;
    }
    CQrelFWAddressIPv4CIDR cidr(c.text, false);
    in_addr network{};
    uint8_t prefix = 0;
    // getNetwork() hands back both the network and the prefix through its pointers; the prefix
    // shows how the text was read.
    cidr.getNetwork(&network, &prefix);
    EXPECT_EQ(prefix, c.prefix);
  }
}

// Each MAC is a 48-bit number whose first byte is the least significant, so
// the last byte decides first; text, binary and record forms agree.
TEST(Address, MacRangeReadsTheFirstByteAsLeastSignificant) {
  struct Case {
    const char* first;
    const char* last;
    bool accepted;
  };
  // In the first case the last bytes are ff and 00, so the start is the larger number and the
  // range is refused, although it looks ascending when read from left to right. Swapping the ends
  // makes it valid. With 01 and 02 in the first byte and zeros elsewhere, only that byte is left
  // to decide. Equal ends are refused.
  const Case cases[] = {
      {"00:00:00:00:00:ff", "00:00:00:00:01:00", false},
      {"00:00:00:00:01:00", "00:00:00:00:00:ff", true},
      {"ff:00:00:00:00:00", "00:01:00:00:00:00", true},
      {"01:00:00:00:00:00", "02:00:00:00:00:00", true},
      {"02:00:00:00:00:00", "01:00:00:00:00:00", false},
      {"01:00:00:00:00:00", "00:ff:ff:ff:ff:ff", true},
      {"00:00:00:00:00:01", "ff:ff:ff:ff:ff:00", false},
      {"12:34:56:78:9a:bc", "12:34:56:78:9a:bc", false},
  };
  // Parses the text independently of the class under test. It uses EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  auto mac = [](const char* text) {
    fw_ether_t m;
    EXPECT_EQ(std::sscanf(text, "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &m.octet[0], &m.octet[1],
                          &m.octet[2], &m.octet[3], &m.octet[4], &m.octet[5]),
              6);
    return m;
  };
  for (const auto& c : cases) {
    const std::string text = std::string(c.first) + "-" + c.last;
    SCOPED_TRACE(text);
    // refusal() reports status 0 and "<no exception>" when nothing is thrown, so accepted and
    // refused pairs share the same checks.
    const Refusal expected =
        c.accepted ? Refusal{0, "<no exception>"} : Refusal{33, "invalid ethernet range: " + text};
    EXPECT_EQ(refusal([&] { CQrelFWAddressEtherRange range(text.c_str()); }), expected);
    EXPECT_EQ(refusal([&] { CQrelFWAddressEtherRange range(mac(c.first), mac(c.last), false); }),
              expected);
    FWAddress_t r;
    std::memset(r.raw, 0, sizeof r.raw);
    // The record is filled by hand, since no object exists for a refused pair to write one. The
    // first address goes to bytes 4 to 9 and the last to bytes 10 to 15.
    r.setType(8);
    fw_ether_t first = mac(c.first), last = mac(c.last);
    std::memcpy(r.raw + 4, first.octet, 6);
    std::memcpy(r.raw + 10, last.octet, 6);
    EXPECT_EQ(refusal([&] { CQrelFWAddressEtherRange range(&r); }), expected);
    EXPECT_EQ(refusal([&] { delete CQrelFWAddress::newFromMsgBuf(&r); }), expected);
  }

  // The bytes keep their order in text and record.
  CQrelFWAddressEtherRange range("00:00:00:00:01:00-00:00:00:00:00:ff");
  EXPECT_EQ(range.toString(), "mac 00:00:00:00:01:00-00:00:00:00:00:ff");
  FWAddress_t r = record(range);
  EXPECT_EQ(hex(r.raw, 4, 12), "00 00 00 00 01 00 00 00 00 00 00 ff");
  std::unique_ptr<CQrelFWAddress> back(CQrelFWAddress::newFromMsgBuf(&r));
  EXPECT_EQ(back->getType(), 8u);
  EXPECT_EQ(back->toString(), range.toString());
}

TEST(Address, RecordReaderRefusesMalformedRecords) {
  // Builds a deferred read of a zeroed record with the given type; fill may then spoil single
  // bytes.
  auto read = [](uint16_t type, std::function<void(FWAddress_t&)> fill = nullptr) {
    return [=] {
      FWAddress_t r;
      std::memset(r.raw, 0, sizeof r.raw);
      r.setType(type);
      // An std::function made from nullptr is empty and would throw when called.
      if (fill) fill(r);
      delete CQrelFWAddress::newFromMsgBuf(&r);
    };
  };
  // Byte 4 is the first byte of the start address, so the start becomes 1 while the end stays 0.
  EXPECT_EQ(refusal(read(8, [](FWAddress_t& r) { r.raw[4] = 1; })),
            (Refusal{33, "invalid ethernet range: 01:00:00:00:00:00-00:00:00:00:00:00"}));
  EXPECT_EQ(refusal(read(10)), (Refusal{33, "unknown address type: 10"}));
  // Type 12 is what an IP address list reports for itself; it does not name a single address in a
  // record.
  EXPECT_EQ(refusal(read(12)), (Refusal{33, "unknown address type: 12"}));
  EXPECT_EQ(refusal(read(0xffff)), (Refusal{33, "unknown address type: 65535"}));
  EXPECT_EQ(refusal(read(3, [](FWAddress_t& r) { r.raw[4] = 10, r.raw[8] = 9; })),
            (Refusal{33, "invalid IPv4 range: 10.0.0.0 - 9.0.0.0"}));
  EXPECT_EQ(refusal(read(5, [](FWAddress_t& r) { r.raw[8] = 33; })),
            (Refusal{33, "invalid ipv4 cidr: 33"}));
  EXPECT_EQ(refusal(read(6, [](FWAddress_t& r) { r.raw[20] = 200; })),
            (Refusal{33, "invalid ipv6 cidr: 200"}));
  // An id that fills all 36 bytes has no terminator: refused, never read past.
  EXPECT_EQ(refusal(read(11, [](FWAddress_t& r) { std::memset(r.raw + 4, 'a', 36); })),
            (Refusal{32, "id is too long: " + std::string(36, 'a')}));

  FWAddress_t id;
  std::memset(id.raw, 0, sizeof id.raw);
  id.setType(1);
  // Calling the constructor directly skips the choice by type in newFromMsgBuf(), so the class has
  // to check the type itself.
  EXPECT_EQ(refusal([&] { CQrelFWAddrSetID x(&id); }), (Refusal{33, "invalid address type: 1"}));

  // Starts at a nonzero value so that the 0 after the short read must have been stored.
  uint32_t consumed = 7;
  uint8_t bytes[40] = {1};
  // A buffer shorter than one record is not an exception: the result is null and nothing is
  // consumed.
  EXPECT_EQ(CQrelFWAddress::newFromMsgBuf(bytes, 39, &consumed), nullptr);
  EXPECT_EQ(consumed, 0u);
  std::unique_ptr<CQrelFWAddress> any(CQrelFWAddress::newFromMsgBuf(bytes, 40, &consumed));
  EXPECT_EQ(consumed, 40u);
  EXPECT_EQ(any->toString(), "ip 0.0.0.0");
}

TEST(Address, WriterKeepsTheOtherFlagBitsAndAnyLeavesFlagsAlone) {
  uint8_t buf[40];
  // 0xfe has every bit set but the lowest, which is the negation flag. The negated address must
  // turn it on, giving 0xff, and the plain one written over the same buffer must turn it off again
  // without touching the other seven bits.
  std::memset(buf, 0xfe, sizeof buf);
  CQrelFWAddressIPv4 negated("10.0.0.1", true);
  ASSERT_TRUE(negated.toMessage(buf, 40, nullptr));
  EXPECT_EQ(buf[2], 0xff);
  CQrelFWAddressIPv4 plain("10.0.0.1", false);
  ASSERT_TRUE(plain.toMessage(buf, 40, nullptr));
  EXPECT_EQ(buf[2], 0xfe);

  std::memset(buf, 0xab, sizeof buf);
  uint32_t written = 0;
  // A refused write reports 0 bytes and leaves the buffer as it was.
  EXPECT_FALSE(CQrelFWAddressAny().toMessage(buf, 39, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(buf[0], 0xab);
  ASSERT_TRUE(CQrelFWAddressAny().toMessage(buf, 40, &written));
  // "any" writes its type into bytes 0 and 1 but leaves byte 2 at 0xab, where the lowest bit is
  // set.
  EXPECT_EQ(hex(buf, 0, 4), "00 00 ab ab");

  FWAddress_t r;
  std::memset(r.raw, 0, sizeof r.raw);
  r.raw[2] = 1;  // "not any" does not exist
  std::unique_ptr<CQrelFWAddress> any(CQrelFWAddress::newFromMsgBuf(&r));
  EXPECT_EQ(any->toString(), "any");
}

TEST(Address, ComparesByTypeNegationThenPayload) {
  CQrelFWAddressIPv4 a("10.0.0.1", false), b("10.0.0.2", false), na("10.0.0.1", true);
  CQrelFWAddressIPv6 six("::1", false);
  CQrelFWAddressAny any;
  EXPECT_TRUE(a.compare(&b));
  EXPECT_FALSE(b.compare(&a));
  EXPECT_TRUE(a.compare(&na));
  EXPECT_TRUE(b.compare(&na));
  EXPECT_TRUE(any.compare(&a));
  // The type decides before negation, so a negated IPv4 address still comes before a plain IPv6
  // one.
  EXPECT_TRUE(na.compare(&six));
  // An address is never below itself, as sorted containers require of their order.
  EXPECT_FALSE(a.compare(&a));
  CQrelFWAddrSetID s1("a", false), s2("b", false);
  EXPECT_TRUE(s1.compare(&s2));
}

TEST(Address, PredicatesByClass) {
  CQrelFWAddressIPv4CIDR net("10.0.0.0/8", false);
  CQrelFWAddressIPv6Range range("::1-::2", false);
  CQrelFWAddressEtherMask mask("00:11:22:33:44:55/ff:ff:ff:ff:ff:ff");
  CQrelFWAddrSetID set("s", false);
  EXPECT_TRUE(net.isIP() && net.isIPv4() && !net.isIPv6() && !net.isMAC());
  EXPECT_TRUE(range.isIP() && range.isIPv6() && !range.isIPv4());
  EXPECT_TRUE(mask.isMAC() && !mask.isIP());
  // A set reference is neither IP nor MAC, whatever the set it names may contain.
  EXPECT_TRUE(set.isAddrSet() && !set.isIP() && !set.isMAC());
}

}  // namespace
}  // namespace QrelFirewall
