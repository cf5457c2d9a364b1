/*
 * Checks how protocol specs move between text, objects and binary records, and which values are
 * refused on the way. A spec record is a 16-bit little-endian header followed by a payload whose
 * size depends on the kind; the header holds the direction in bits 0-1, the negation in bit 2 and
 * the kind from bit 3 up. Single specs go through the factories and the reader first, then come
 * lists, which lay their members out in fixed slots, and finally the protocol object. Refusals are
 * mostly compared by status and message together, so a changed wording fails too.
 */
#include "model/QrelFWProtocolSpec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWProtocol.h"
#include "model/QrelFWProtocolSpecDSCP.h"
#include "model/QrelFWProtocolSpecICMPType.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecL4PortRange.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWProtocolSpecTCPFlags.h"
#include "model/QrelFWProtocolSpecTCPOptions.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;
using Spec = std::unique_ptr<CQrelFWProtocolSpec>;

// Writes a spec as a rule area writes it (header, then payload) and reads it back.
std::string headerAndPayload(const CQrelFWProtocolSpec& s, uint8_t* area) {
  // toMessage writes the payload alone, so the header is placed in front of it here. The area must
  // hold 2 + getMsgSize() bytes.
  ByteOrder::LE::put16(area, 0, s.recordHeader());
  uint32_t written = 0;
  EXPECT_TRUE(s.toMessage(area + 2, s.getMsgSize(), &written));
  EXPECT_EQ(written, s.getMsgSize());
  return hex(area, 0, 2 + s.getMsgSize());
}

// Each byte brings its own leading space, so the result can be appended straight to a hex string.
std::string zeros(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += " 00";
  return out;
}

TEST(ProtocolSpec, RoundTripsThroughRecordAndText) {
  static const uint8_t options[] = {0x02, 0x04, 0x05, 0xb4};
  struct Case {
    const char* name;
    std::function<CQrelFWProtocolSpec*()> make;
    std::string text;
    std::string bytes;  // header and payload
  };
  // Port numbers are stored high byte first, but the header, TCP flags and range bitmap low byte
  // first: port 80 gives 00 50, flags 0x0112 give 12 01. For "not port 443" the header 0d is
  // direction 1, plus 4 for the negation, plus kind 1 shifted left by three. The set row shows
  // ranges moved ahead of single ports and the ports sorted: four slots hold 1000, 2000, 22 and
  // 80, and bitmap bit 0 marks the range starting in slot 0.
  const Case cases[] = {
      {"port", [] { return CQrelFWProtocolSpec::newL4PortSpecFromString(2, "80"); }, "port 80",
       "0a 00 00 50"},
      {"negated port", [] { return new CQrelFWProtocolSpecL4Port(1, 443, true); }, "not port 443",
       "0d 00 01 bb"},
      {"range", [] { return CQrelFWProtocolSpec::newL4PortSpecFromString(1, "1000-2000"); },
       "port 1000-2000", "11 00 03 e8 07 d0 00 00"},
      {"range with colon", [] { return CQrelFWProtocolSpec::newL4PortSpecFromString(2, "1:2"); },
       "port 1-2", "12 00 00 01 00 02 00 00"},
      {"set", [] { return new CQrelFWProtocolSpecL4PortSet(2, "80 22,1000-2000"); },
       "port {1000-2000, 22, 80}",
       "1a 00 04 00 03 e8 07 d0 00 16 00 50" + zeros(22) + " 01 00 00 00"},
      {"tcp flags", [] { return new CQrelFWProtocolSpecTCPFlags(0, 0x112, false); }, "flag 0x0112",
       "20 00 12 01 00 00 00 00"},
      {"tcp options", [] { return new CQrelFWProtocolSpecTCPOptions(0, options, 4, true); },
       "not tcpoptions 0x020405b4", "2c 00 04 00 02 04 05 b4" + zeros(36)},
      {"icmp type", [] { return new CQrelFWProtocolSpecICMPType(0, 8, false); }, "icmptype 8",
       "30 00 01 00 00 00 08 00"},
      {"icmp type and code", [] { return new CQrelFWProtocolSpecICMPType(0, 3, 4, false); },
       "typecode 3:4", "30 00 03 00 00 00 03 04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Spec s(c.make());
    EXPECT_EQ(s->toString(), c.text);
    // 44 bytes fit the largest spec record, TCP options: a 2-byte header, a 2-byte length and 40
    // option bytes.
    uint8_t area[44] = {};
    EXPECT_EQ(headerAndPayload(*s, area), c.bytes);
    Spec back(CQrelFWProtocolSpec::newFromMsgBuf(area, 2 + s->getMsgSize()));
    // The reader can return null, and the lines below dereference the result, so the test must
    // stop here.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getType(), s->getType());
    EXPECT_EQ(back->getDirection(), s->getDirection());
    EXPECT_EQ(back->toString(), c.text);
  }
}

TEST(ProtocolSpec, PortTextsChooseTheirClass) {
  struct Case {
    const char* text;
    uint32_t type;
    std::string rendered;
  };
  // The class follows from the parsed value and not just from the punctuation: a range with equal
  // ends collapses to a single port (type 69), while a comma gives a set (71) that sorts its ports
  // and keeps one copy of a repeat.
  const Case cases[] = {{"80", 69, "port 80"},
                        {"80-80", 69, "port 80"},
                        {"80:80", 69, "port 80"},
                        {"80-90", 70, "port 80-90"},
                        {"80,443", 71, "port {80, 443}"},
                        {"443,80,443", 71, "port {80, 443}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Spec s(CQrelFWProtocolSpec::newL4PortSpecFromString(1, c.text));
    EXPECT_EQ(s->getType(), c.type);
    EXPECT_FALSE(s->isNegated());
    EXPECT_EQ(s->toString(), c.rendered);
  }
  // Returns a callable for refusal() to run. It keeps the text pointer by value, and delete frees
  // the spec should one be built after all.
  auto fromText = [](const char* t) {
    return [=] { delete CQrelFWProtocolSpec::newL4PortSpecFromString(1, t); };
  };
  EXPECT_EQ(refusal(fromText("100-80")), (Refusal{36, "invalid TCP/UDP port: 100-80"}));
  // A range inside a comma list is refused by this factory, although the port set's own text
  // constructor accepts such a mix.
  EXPECT_EQ(refusal(fromText("80,100-200")), (Refusal{36, "invalid TCP/UDP port: 80,100-200"}));
  EXPECT_EQ(refusal(fromText("65536")), (Refusal{36, "invalid TCP/UDP port: 65536"}));
  EXPECT_EQ(refusal(fromText("80,x")), (Refusal{36, "invalid TCP/UDP port: 80,x"}));
}

TEST(ProtocolSpec, PortSetHoldsFifteenSlots) {
  std::string fifteen, sevenRanges;
  // The trailing comma is accepted, and it lets "16" be appended below as a sixteenth port.
  for (int i = 1; i <= 15; ++i) fifteen += std::to_string(i) + ",";
  // A range takes two slots, its start and its end, so seven ranges plus one port make 7 * 2 + 1 =
  // 15.
  for (int i = 0; i < 7; ++i)
    sevenRanges += std::to_string(100 * i + 1) + "-" + std::to_string(100 * i + 2) + " ";
  CQrelFWProtocolSpecL4PortSet full(1, fifteen.c_str());
  EXPECT_EQ(full.getSlotCount(), 15u);
  EXPECT_EQ(refusal([&] { CQrelFWProtocolSpecL4PortSet(1, (fifteen + "16").c_str()); }),
            (Refusal{37, "too many TCP/UDP port: 16"}));
  CQrelFWProtocolSpecL4PortSet ranges(1, (sevenRanges + "9").c_str());
  EXPECT_EQ(ranges.getSlotCount(), 15u);
  // Repeats count toward the limit although the set keeps one copy; the
  // tokens that used it up are kept, and nothing past it is dropped silently.
  std::string repeats;
  for (int i = 0; i < 14; ++i) repeats += "80 ";
  // The tokens count as 14 + 2 = 16, yet the text is accepted: the set itself holds three slots,
  // two for 1-2 and one for 80. Another token after that is refused with the running count, 17.
  // With "80" in place of the range the count is 15, and 443 is refused as number 16.
  CQrelFWProtocolSpecL4PortSet last(1, (repeats + "1-2").c_str());
  EXPECT_EQ(last.toString(), "port {1-2, 80}");
  EXPECT_EQ(refusal([&] { CQrelFWProtocolSpecL4PortSet(1, (repeats + "1-2 443").c_str()); }),
            (Refusal{37, "too many TCP/UDP port: 17"}));
  EXPECT_EQ(refusal([&] { CQrelFWProtocolSpecL4PortSet(1, (repeats + "80 443").c_str()); }),
            (Refusal{37, "too many TCP/UDP port: 16"}));
  std::string fourteen;
  for (int i = 1; i <= 14; ++i) fourteen += std::to_string(i) + " ";
  // Here the fourteen ports differ, so the range finds one free slot where it needs two.
  EXPECT_EQ(refusal([&] { CQrelFWProtocolSpecL4PortSet(1, (fourteen + "20-30").c_str()); }),
            (Refusal{37, "too many TCP/UDP port: 16"}));
  EXPECT_EQ(refusal([&] { full.addPort(99); }), (Refusal{37, "too many TCP/UDP port: 16"}));
  CQrelFWProtocolSpecL4PortSet some(1, "80");
  // The add calls return whether the set changed. The last one passes the range packed in one
  // number, end in the high half and start in the low half, so it repeats 1-2 and adds nothing.
  EXPECT_FALSE(some.addPort(80));
  EXPECT_TRUE(some.addPortRange(1, 2));
  EXPECT_FALSE(some.addPortRange((2u << 16) | 1));
}

TEST(ProtocolSpec, PortSetPayloadIsCheckedWhenRead) {
  // Builds a port set record by hand: direction 1 and kind 3 in the header, the slot count in byte
  // 2, up to 15 big-endian slots from byte 4, and from byte 34 a bitmap in which bit i says that
  // slot i starts a range ending in slot i + 1.
  auto payload = [](uint8_t count, std::vector<uint16_t> slots, uint32_t bitmap) {
    std::vector<uint8_t> area(38, 0);
    ByteOrder::LE::put16(area.data(), 0, static_cast<uint16_t>(1 | (3 << 3)));
    area[2] = count;
    for (size_t i = 0; i < slots.size(); ++i)
      ByteOrder::BE::put16(area.data(), 4 + 2 * i, slots[i]);
    ByteOrder::LE::put32(area.data(), 34, bitmap);
    return area;
  };
  auto read = [](std::vector<uint8_t> area) {
    return [=] { delete CQrelFWProtocolSpec::newFromMsgBuf(area.data(), 38); };
  };
  // The buffer is a temporary that dies with this statement, so the reader must have copied the
  // ports before toString() uses them.
  Spec ok(CQrelFWProtocolSpec::newFromMsgBuf(payload(4, {1000, 2000, 22, 80}, 1).data(), 38));
  EXPECT_EQ(ok->toString(), "port {1000-2000, 22, 80}");
  EXPECT_EQ(refusal(read(payload(2, {2000, 1000}, 1))),
            (Refusal{36, "invalid TCP/UDP port: 2000"}));
  // Bits 0 and 1 together would make slot 1 the end of one range and the start of the next. Bitmap
  // 4 marks slot 2, the last one, which has no slot after it for an end.
  EXPECT_EQ(refusal(read(payload(3, {1, 2, 3}, 3))), (Refusal{36, "invalid TCP/UDP port: 1"}));
  EXPECT_EQ(refusal(read(payload(3, {1, 2, 3}, 4))), (Refusal{36, "invalid TCP/UDP port: 3"}));
  // A count of zero is a valid record and not a refusal.
  Spec empty(CQrelFWProtocolSpec::newFromMsgBuf(payload(0, {}, 0).data(), 38));
  EXPECT_EQ(empty->toString(), "");
  empty->setNegate(true);  // a negated empty set has no text either
  EXPECT_EQ(empty->toString(), "");
  ok->setNegate(true);
  EXPECT_EQ(ok->toString(), "not port {1000-2000, 22, 80}");
}

TEST(ProtocolSpec, ReaderChecksSizesAndKinds) {
  uint8_t rec[44] = {};
  // Too few bytes for a header, or kind 0, give null and no refusal: kind 0 is what an empty slot
  // holds.
  EXPECT_EQ(CQrelFWProtocolSpec::newFromMsgBuf(rec, 1), nullptr);
  EXPECT_EQ(CQrelFWProtocolSpec::newFromMsgBuf(rec, 44), nullptr);  // kind 0
  // Kind 2 is a port range with a 6-byte payload; a length of 2 leaves nothing after the header.
  ByteOrder::LE::put16(rec, 0, 2 << 3);
  EXPECT_EQ(refusal([&] { delete CQrelFWProtocolSpec::newFromMsgBuf(rec, 2); }),
            (Refusal{9, "expect 6 byte in message buffer, but only get 0 bytes"}));
  ByteOrder::LE::put16(rec, 0, 5 << 3);
  EXPECT_EQ(refusal([&] { delete CQrelFWProtocolSpec::newFromMsgBuf(rec, 43); }),
            (Refusal{9, "expect 42 byte in message buffer, but only get 41 bytes"}));
  // The buffer is now long enough, but the length field claims one byte more than the 40 that the
  // option area holds.
  ByteOrder::LE::put16(rec, 2, 41);
  EXPECT_EQ(refusal([&] { delete CQrelFWProtocolSpec::newFromMsgBuf(rec, 44); }),
            (Refusal{39, "TCP options is too long: 41"}));
  ByteOrder::LE::put16(rec, 0, 7 << 3);
  EXPECT_EQ(refusal([&] { delete CQrelFWProtocolSpec::newFromMsgBuf(rec, 44); }),
            (Refusal{41, "unknown protocol spec type: 7"}));
  // The direction takes two bits, so a record can carry 3, which is outside the accepted 0-2.
  ByteOrder::LE::put16(rec, 0, 3 | (1 << 3));
  EXPECT_EQ(refusal([&] { delete CQrelFWProtocolSpec::newFromMsgBuf(rec, 44); }),
            (Refusal{41, "invalid protocol spec dir (0-2): 3"}));
}

TEST(ProtocolSpec, ConstructorsRefuseOutOfRangeValues) {
  const uint8_t options[41] = {};
  EXPECT_EQ(refusal([] { CQrelFWProtocolSpecL4Port(3, 80, false); }),
            (Refusal{41, "invalid protocol spec dir (0-2): 3"}));
  // The range class insists on a start below the end, so equal ends are refused here; it is the
  // text factory that turns them into a single port.
  EXPECT_EQ(refusal([] { CQrelFWProtocolSpecL4PortRange(1, 90, 90, false); }),
            (Refusal{36, "invalid TCP/UDP port range: 90 - 90"}));
  EXPECT_EQ(refusal([] { CQrelFWProtocolSpecL4PortRange(1, "90-90"); }),
            (Refusal{36, "invalid TCP/UDP port range: 90-90"}));
  // 512 is the first value to need a tenth bit; the ninth is in use, as flag 0x0112 above shows.
  EXPECT_EQ(refusal([] { CQrelFWProtocolSpecTCPFlags(0, 512, false); }),
            (Refusal{38, "invalid TCP flags: 0x0200"}));
  EXPECT_EQ(refusal([&] { CQrelFWProtocolSpecTCPOptions(0, options, 41, false); }),
            (Refusal{39, "TCP options is too long: 41"}));
  EXPECT_EQ(refusal([] { CQrelFWProtocolSpecDSCP(64); }), (Refusal{58, "bad dscp markings"}));
  const uint32_t ranges[8] = {};
  // Eight ranges would need 16 slots. The message gives the number of ranges passed, not of slots.
  EXPECT_EQ(refusal([&] { CQrelFWProtocolSpecL4PortSet(1, ranges, 8, false); }),
            (Refusal{37, "too many TCP/UDP port: 8"}));
  // An undefined protocol stands for any, and such a protocol cannot be negated.
  EXPECT_EQ(refusal([] { CQrelFWProtocol(false, 6, true, true); }),
            (Refusal{7, "protocol is not defined but not protocol flag is set"}));
}

TEST(ProtocolSpec, ListsRenderAndWriteTheirAreas) {
  CQrelFWProtocolSpecList conn(0);
  EXPECT_EQ(conn.toString(), "");
  // A single member renders bare; the "with {...}" form below appears once the list has several.
  conn.add(new CQrelFWProtocolSpecICMPType(0, 3, 4, false));
  EXPECT_EQ(conn.toString(), "typecode 3:4");

  CQrelFWProtocolSpecList two(0);
  two.add(new CQrelFWProtocolSpecTCPFlags(0, 2, false));
  two.add(new CQrelFWProtocolSpecStateless());
  two.add(new CQrelFWProtocolSpecDSCP(63));
  const uint8_t options[] = {1, 1};
  two.add(new CQrelFWProtocolSpecTCPOptions(0, options, 2, false));
  EXPECT_EQ(two.toString(), "with {flag 0x0002, stateless, dscp 63, tcpoptions 0x0101}");
  EXPECT_EQ(two.countSpecs(0), 4u);
  EXPECT_EQ(two.countSpecs(CQrelFWProtocolSpec::kTCPFlags), 1u);
  uint8_t area[56];
  // The filler makes any byte that toMessage leaves unwritten show up in the checks.
  std::memset(area, 0xee, sizeof area);
  uint32_t written = 0;
  EXPECT_FALSE(two.toMessage(area, 55, &written));
  ASSERT_TRUE(two.toMessage(area, 56, &written));
  EXPECT_EQ(written, 56u);
  // The connection area is 4 bytes of packed values, an 8-byte slot for TCP flags or ICMP type,
  // and 44 bytes for TCP options, 56 in all. Stateless sets bit 0 and the DSCP value starts at bit
  // 5: 63 * 32 + 1 = 2017 = 0x07e1, written e1 07.
  EXPECT_EQ(hex(area, 0, 14), "e1 07 00 00 20 00 02 00 00 00 00 00 28 00");
  EXPECT_EQ(hex(area, 14, 4), "02 00 01 01");
  EXPECT_TRUE(allZero(area, 18, 38));

  CQrelFWProtocolSpecList ports(1);
  // A port list has a single 38-byte area, the size of a port set record. The buffer still holds
  // bytes from the list above, so the zeros prove that an empty list clears it.
  ports.setPortSpec(true);
  EXPECT_EQ(ports.getMsgSize(), 38u);
  ASSERT_TRUE(ports.toMessage(area, 38, &written));
  EXPECT_EQ(written, 38u);
  EXPECT_TRUE(allZero(area, 0, 38));
}

TEST(ProtocolSpec, ListRefusesTwoSpecsForOneSlot) {
  CQrelFWProtocolSpecList list(0);
  list.add(new CQrelFWProtocolSpecTCPFlags(0, 2, false));
  // This spec lives on the stack, so add() must refuse it without taking ownership.
  CQrelFWProtocolSpecTCPFlags again(0, 4, false);
  EXPECT_EQ(refusal([&] { list.add(&again); }),
            (Refusal{41, "duplicate definition of protocol spec of tcp flags"}));
  // TCP flags and ICMP type share the 8-byte slot, but add() lets different types through, so the
  // clash comes out when the area is written.
  list.add(new CQrelFWProtocolSpecICMPType(0, 8, false));  // another type: accepted
  uint8_t area[56];
  EXPECT_EQ(refusal([&] { list.toMessage(area, 56, nullptr); }),
            (Refusal{41, "duplicate definition of protocol spec of icmp type"}));

  CQrelFWProtocolSpecList ports(2);
  ports.setPortSpec(true);
  // A port and a range are different types that compete for the one port area, so writing refuses
  // the second.
  ports.add(new CQrelFWProtocolSpecL4Port(2, 80, false));
  ports.add(new CQrelFWProtocolSpecL4PortRange(2, 1, 9, false));
  EXPECT_EQ(refusal([&] { ports.toMessage(area, 38, nullptr); }),
            (Refusal{41, "duplicate definition of protocol spec of tcp/udp port range"}));
  EXPECT_EQ(refusal([&] { ports.remove(nullptr); }),
            (Refusal{7, "deleting protocol spec is not supported!"}));
}

TEST(ProtocolSpec, AddAllAndDirectionReachEveryMember) {
  CQrelFWProtocolSpecList a(0), b(0);
  b.add(new CQrelFWProtocolSpecL4Port(0, 80, false));
  b.add(new CQrelFWProtocolSpecTCPFlags(0, 1, false));
  // addAll moves the members: the source is left empty and can be filled again, and no spec ends
  // up with two owners.
  a.addAll(&b);
  EXPECT_EQ(b.getCount(), 0u);
  EXPECT_EQ(a.getCount(), 2u);
  b.add(new CQrelFWProtocolSpecL4Port(0, 81, false));  // b forgot its old members
  a.setDirection(2);
  EXPECT_EQ(a.getSpec(0)->getDirection(), 2);
  EXPECT_EQ(a.getSpec(1)->getDirection(), 2);
  EXPECT_EQ(refusal([&] { a.setDirection(3); }).status, 41u);
}

TEST(Protocol, RendersNamesNumbersAndEthertypes) {
  // The arguments are: defined, number, IP protocol or ethertype, negated. 6 and 17 render by
  // name, 254 as a number, and an ethertype as four hex digits.
  EXPECT_EQ(CQrelFWProtocol(true, 6, true, false).toString(), "protocol tcp");
  EXPECT_EQ(CQrelFWProtocol(true, 17, true, true).toString(), "not protocol udp");
  EXPECT_EQ(CQrelFWProtocol(true, 254, true, false).toString(), "protocol 254");
  EXPECT_EQ(CQrelFWProtocol(true, 0x0800, false, false).toString(), "ethertype 0x0800");
  EXPECT_EQ(CQrelFWProtocol(true, 0x0806, false, true).toString(), "not ethertype 0x0806");
  EXPECT_EQ(CQrelFWProtocol(false, 0, false, false).toString(), "ethertype any");
  EXPECT_EQ(CQrelFWProtocol(false, 0, true, false).toString(), "protocol any");
  uint32_t written = 9;
  // A protocol writes no bytes of its own, so a null buffer of size 0 is enough; the rule record
  // carries its number. The count is preset to 9 to show that it gets set to 0.
  EXPECT_TRUE(CQrelFWProtocol(true, 6, true, false).toMessage(nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
}

}  // namespace
}  // namespace QrelFirewall
