// -F texts of setflowexclusion into the 162-byte record: each field lands at
// its offsets in its byte order with its mask bits, read back here with the
// record's own layout numbers rather than the parser's.
#include "FlowExclusionSpec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"

namespace {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;

// The two leading words of the record are little-endian bit sets with one bit numbering: word 0
// says which fields the text gave, word 4 which of them carried a '!'. A negated field therefore
// shows up in both. Addresses, ports and ethertypes are big-endian instead, so the tests pick LE
// or BE per field.
struct Parsed {
  bool ok;
  FWFlowExclusion_t record;
  std::string err;
  uint32_t present() const { return LE::get32(record.raw, 0); }
  uint32_t negate() const { return LE::get32(record.raw, 4); }
};

// Runs the parser on a zeroed record while stderr is captured. The zeroing matters to the checks
// for absent values, such as a missing port end or a VM's index: a byte the parser leaves alone
// reads as 0. The record comes back for refused texts too, but the tests look only at `ok` and
// `err` then.
Parsed parse(const std::string& text) {
  Parsed p{};
  std::memset(p.record.raw, 0, sizeof p.record.raw);
  testing::internal::CaptureStderr();
  p.ok = Qrelioctl::ParseFlowExclusionSpec(text.c_str(), &p.record);
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

// Bit 0x1 is the source MAC and 0x2 the destination MAC; just the second has a '!', so the negate
// word is 0x2.
TEST(FlowExclusionSpec, MacsWithAndWithoutMask) {
  const Parsed macs = parse("00:50:56:00:00:01|!00:50:56:aa:bb:cc/ff:ff:ff:00:00:00||||||||");
  ASSERT_TRUE(macs.ok) << macs.err;
  EXPECT_EQ(macs.present(), 0x3u);
  EXPECT_EQ(macs.negate(), 0x2u);
  // Each MAC is six address bytes followed by six mask bytes: the source takes 26 to 31 and 32 to
  // 37, the destination 38 to 43 and 44 to 49. Byte 41 is the fourth destination byte, 0xaa in the
  // text, which the mask byte 0x00 at 47 turns into 0.
  EXPECT_EQ(macs.record.raw[31], 0x01);
  EXPECT_EQ(macs.record.raw[37], 0xff) << "a bare MAC's mask is all ones";
  EXPECT_EQ(macs.record.raw[41], 0x00) << "the address is masked";
  EXPECT_EQ(macs.record.raw[47], 0x00);
}

// The ten fields between the bars are source and destination MAC, ethertypes, source and
// destination IP, protocols, source and destination port, then source and destination vNIC or VM.
// This text fills the last eight, mixing ranges, a prefix, lists and both spellings of a uuid.
TEST(FlowExclusionSpec, ValuesInRecordOrder) {
  const Parsed p = parse(
      "||0x0800,0x86dd|10.1.2.0-10.1.2.9|!10.0.0.0/8|tcp,udp|22|!1000-2000|"
      "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.003|"
      "!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f");
  ASSERT_TRUE(p.ok) << p.err;
  const uint8_t* r = p.record.raw;
  EXPECT_EQ(p.present(), 0x4u | 0x8u | 0x10u | 0x40u | 0x80u | 0x100u | 0x200u | 0x400u | 0x2000u);
  // One bit for each field written with '!': destination IP 0x10, destination port 0x80 and
  // destination VM 0x2000.
  EXPECT_EQ(p.negate(), 0x10u | 0x80u | 0x2000u);
  // Byte 8 counts the protocols and byte 9 the ethertypes. The protocols follow as single bytes
  // from 10, tcp as 6 and udp as 17, and the ethertypes as 16-bit words from 18.
  EXPECT_EQ(r[8], 2);
  EXPECT_EQ(r[9], 2);
  EXPECT_EQ(r[10], 6);
  EXPECT_EQ(r[11], 17);
  EXPECT_EQ(BE::get16(r, 18), 0x0800u);
  EXPECT_EQ(BE::get16(r, 20), 0x86ddu);
  // An IPv4 address takes the first word of its 32-byte area, and the next word holds either the
  // range end or the mask; the range bit tells which. The source area starts at 50 and the
  // destination area at 82.
  EXPECT_EQ(BE::get32(r, 50), 0x0a010200u);
  EXPECT_EQ(BE::get32(r, 54), 0x0a010209u) << "range end";
  EXPECT_EQ(BE::get32(r, 82), 0x0a000000u);
  EXPECT_EQ(BE::get32(r, 86), 0xff000000u) << "mask";
  // Ports are stored as a start and an end. A single port such as 22 leaves the end at 0 instead
  // of repeating the start.
  EXPECT_EQ(BE::get16(r, 114), 22u);
  EXPECT_EQ(BE::get16(r, 116), 0u);
  EXPECT_EQ(BE::get16(r, 118), 1000u);
  EXPECT_EQ(BE::get16(r, 120), 2000u);
  // An id is sixteen uuid bytes and a little-endian index: the source has them at 122 and 138, the
  // destination at 142 and 158. The suffix ".003" becomes 3.
  EXPECT_EQ(r[122], 0x42);
  EXPECT_EQ(LE::get32(r, 138), 3u);
  EXPECT_EQ(r[157], 0x1f);
  EXPECT_EQ(LE::get32(r, 158), 0u) << "a VM has no index";
}

// Bit 0x80000000 marks the record as IPv6, once for both addresses, which is why the two families
// cannot be mixed. IPv6 values fill 16 bytes each, so the second value of the source moves to 66
// and that of the destination to 98. The /32 prefix gives four bytes of ones at 66.
TEST(FlowExclusionSpec, OneFamilyForBothAddresses) {
  const Parsed v6 = parse("|||2001:db8::/32|!2001:db8:1::1-2001:db8:1::9|||||");
  ASSERT_TRUE(v6.ok) << v6.err;
  EXPECT_EQ(v6.present(), 0x80000000u | 0x4u | 0x10u | 0x20u);
  EXPECT_EQ(BE::get16(v6.record.raw, 50), 0x2001u);
  EXPECT_EQ(BE::get32(v6.record.raw, 66), 0xffffffffu) << "the IPv6 mask at 66";
  EXPECT_EQ(v6.record.raw[113], 0x09) << "the IPv6 range end at 98";

  // The source address settles the family, so in either order it is the destination that gets
  // refused.
  struct Case {
    const char* text;
    const char* err;
  } mixed[] = {
      {"|||10.0.0.1|2001:db8::1|||||", "ERROR: invalid dest ip: 2001:db8::1\n"},
      {"|||2001:db8::1|10.0.0.1|||||", "ERROR: invalid dest ip: 10.0.0.1\n"},
  };
  for (const Case& c : mixed) {
    const Parsed p = parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.err, c.err);
  }
}

// Nine bars make a complete text with nothing in it, which has its own message. With eight, the
// source vnic/vm has no bar to end it and counts as not found; the empty text already fails so at
// the source MAC. A port needs a protocol list that is present, not negated and free of protocols
// without ports: the 2 after tcp and udp is enough for a refusal. A bad list entry is reported
// with its whole list.
TEST(FlowExclusionSpec, RefusalsNameTheField) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"|||||||||", "ERROR: empty flow exclusion definition\n"},
      {"||||||||", "ERROR: cannot find source vnic/vm\n"},
      {"", "ERROR: cannot find source mac\n"},
      {"|||||tcp,udp,2|22|||", "ERROR: source port is defined for protocol 2\n"},
      {"|||||!udp||53||", "ERROR: dest port is defined for negate protocol\n"},
      {"|||||||53||", "ERROR: dest port is defined but protocol is not defined\n"},
      {"||0x0800,bad|||||||", "ERROR: invalid ethertype: 0x0800,bad\n"},
      {"|||||||||x", "ERROR: invalid dest vnic/vm: x\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.err, c.err) << c.text;
  }
}

// The parsers stop at a list's maximum and after an address's last word:
// what they would drop is refused instead.  Lists at their maximum and blanks
// around a field or a range's ends still pass.
TEST(FlowExclusionSpec, NothingIsDroppedFromAField) {
  // The message quotes the field as written but without its '!'. Blanks separate protocols just as
  // commas do, so "!1 2 3 4 5 6 7 8 9" is nine of them, one above the maximum.
  struct Case {
    const char* text;
    const char* err;  // null: taken
  } cases[] = {
      {"|||||tcp,udp,icmp,igmp,ggp,ipencap,st,7||||", nullptr},
      {"|||||tcp,udp,icmp,igmp,ggp,ipencap,st,7,8||||",
       "ERROR: more than 8 protocols: tcp,udp,icmp,igmp,ggp,ipencap,st,7,8\n"},
      {"|||||!1 2 3 4 5 6 7 8 9||||", "ERROR: more than 8 protocols: 1 2 3 4 5 6 7 8 9\n"},
      {"||0x0800,0x86dd,0x0806,0x8100|||||||", nullptr},
      {"||0x0800,0x86dd,0x0806,0x8100,0x88cc|||||||",
       "ERROR: more than 4 ethertypes: 0x0800,0x86dd,0x0806,0x8100,0x88cc\n"},
      {"||| 10.0.0.1 ||||||", nullptr},
      {"|||10.0.0.0 - 10.0.0.9||||||", nullptr},
      {"|||10.0.0.0 / 24||||||", nullptr},
      {"|||10.0.0.1 junk||||||", "ERROR: invalid source ip: 10.0.0.1 junk\n"},
      {"||||!10.0.0.0-10.0.0.9 x|||||", "ERROR: invalid dest ip: 10.0.0.0-10.0.0.9 x\n"},
      {"||||10.0.0.0/255.0.0.0 x|||||", "ERROR: invalid dest ip: 10.0.0.0/255.0.0.0 x\n"},
      {"||||10.0.0.1 x-10.0.0.9|||||", "ERROR: invalid dest ip: 10.0.0.1 x-10.0.0.9\n"},
      {"|||2001:db8::1 junk||||||", "ERROR: invalid source ip: 2001:db8::1 junk\n"},
      {"00:50:56:00:00:01 |||||||||", nullptr},
      {"|00-50-56-00-00-00/ff-ff-ff-00-00-00||||||||", nullptr},
      {"00:50:56:00:00:01 junk|||||||||", "ERROR: invalid source mac: 00:50:56:00:00:01 junk\n"},
      {"00:50:56:00:00:01:02|||||||||", "ERROR: invalid source mac: 00:50:56:00:00:01:02\n"},
      {"|!00:50:56:00:00:00/ff:ff:ff:00:00:00x||||||||",
       "ERROR: invalid dest mac: 00:50:56:00:00:00/ff:ff:ff:00:00:00x\n"},
      // A group keeps its whole number: one above a byte is not cut to its
      // low byte, a group takes no sign, leading zeros still read.
      {"00:50:56:00:00:001|||||||||", nullptr},
      {"00:50:56:00:00:100|||||||||", "ERROR: invalid source mac: 00:50:56:00:00:100\n"},
      {"|00-50-56-00-00-00/ff-ff-ff-00-00-1ff||||||||",
       "ERROR: invalid dest mac: 00-50-56-00-00-00/ff-ff-ff-00-00-1ff\n"},
      {"-1:50:56:00:00:01|||||||||", "ERROR: invalid source mac: -1:50:56:00:00:01\n"},
      {"00:50:56:00:00:01|||||||||", nullptr},
      {"+0:50:56:00:00:01|||||||||", "ERROR: invalid source mac: +0:50:56:00:00:01\n"},
      {"|00:50:56:00:00:+1||||||||", "ERROR: invalid dest mac: 00:50:56:00:00:+1\n"},
      {"|00:50:56:00:00: +1||||||||", "ERROR: invalid dest mac: 00:50:56:00:00: +1\n"},
      {"00-50-56-00-00-+1|||||||||", "ERROR: invalid source mac: 00-50-56-00-00-+1\n"},
      {"00-50-56-00-00--1|||||||||", "ERROR: invalid source mac: 00-50-56-00-00--1\n"},
      {"|00:50:56:00:00:00/ff:ff:ff:00:00:+0||||||||",
       "ERROR: invalid dest mac: 00:50:56:00:00:00/ff:ff:ff:00:00:+0\n"},
      {"|00-50-56-00-00-00/ff-ff-ff-00-00--0||||||||",
       "ERROR: invalid dest mac: 00-50-56-00-00-00/ff-ff-ff-00-00--0\n"},
      // A group is hex digits only, as gre reads it: no "0x", no blank.
      {"0x:50:56:00:00:01|||||||||", "ERROR: invalid source mac: 0x:50:56:00:00:01\n"},
      {"00:50:56:00:00:0x1|||||||||", "ERROR: invalid source mac: 00:50:56:00:00:0x1\n"},
      {"|00-50-56-00-00-00/ff-ff-0X-00-00-00||||||||",
       "ERROR: invalid dest mac: 00-50-56-00-00-00/ff-ff-0X-00-00-00\n"},
      {"00:50:56:00:00: 1|||||||||", "ERROR: invalid source mac: 00:50:56:00:00: 1\n"},
      {"0:50:56:A:b:1|||||||||", nullptr},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text);
    // A taken text must also leave stderr empty, so a warning beside a success would fail here.
    EXPECT_EQ(p.ok, c.err == nullptr) << c.text << ": " << p.err;
    EXPECT_EQ(p.err, c.err == nullptr ? "" : c.err) << c.text;
  }
  // The eight protocols fill bytes 10 to 17, with 7 as the last. Byte 18 begins the ethertypes, so
  // a list written one entry too far would show there.
  const Parsed eight = parse("|||||tcp,udp,icmp,igmp,ggp,ipencap,st,7||||");
  EXPECT_EQ(eight.record.raw[8], 8);
  EXPECT_EQ(eight.record.raw[17], 7);
  EXPECT_EQ(eight.record.raw[18], 0) << "nothing past the protocols";
}

// A vNIC id or a VM uuid is read whole, in each form the parser knows: an
// index of more than three digits, text after an index or a uuid, and a
// seventeenth group are refused, not read as the id they start with.
TEST(FlowExclusionSpec, VnicAndVmIdsAreReadWhole) {
  // Both spellings name the same sixteen bytes, from 0x42 to 0x1f, so one pair of checks serves
  // each taken case below.
  const std::string canonical = "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f";
  const std::string spaced = "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f";
  struct Case {
    std::string id;
    bool taken;
    int index;  // -1: a VM
  } cases[] = {
      {canonical + ".001", true, 1},
      {canonical + ".7", true, 7},
      {canonical + ".999 ", true, 999},
      {canonical, true, -1},
      {spaced, true, -1},
      {spaced + ":002", true, 2},
      {spaced + ".003", true, 3},
      {spaced + "\t", true, -1},
      {canonical + ".0001", false, 0},
      {canonical + ".000 junk", false, 0},
      {canonical + ".000x", false, 0},
      {canonical + ".-01", false, 0},
      {canonical + "0", false, 0},
      {canonical + " junk", false, 0},
      {spaced + " 99", false, 0},
      {spaced + " junk", false, 0},
      {spaced + ":0011", false, 0},
      {spaced + ".001.002", false, 0},
      // No group and no index takes a sign, though the number readers would.
      {canonical + ".+01", false, 0},
      {canonical + ".-0", false, 0},
      {spaced + ":+02", false, 0},
      {spaced + ".-00", false, 0},
      {"+21b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f", false, 0},
      {"421b7c3e-5f0a--1d-9e2b-6a7f8c9d0e1f.001", false, 0},
      {"42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e +1", false, 0},
      {"42 1b 7c 3e 5f 0a 4c 1d--1 2b 6a 7f 8c 9d 0e 1f:001", false, 0},
      {"42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e  -1", false, 0},
      // Each group as written: no "0x", no blank inside a canonical group,
      // no digit short of it; a spaced group of one or two digits.
      {"421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000", false, 0},
      {"421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e0X", false, 0},
      {"421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000", false, 0},
      {"421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f", false, 0},
      {"42 1b 7c 3e 5f 0x 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:001", false, 0},
      {"42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f", false, 0},
      {"421b7c3e- 5f0a-4c1d-9e2b-6a7f8c9d0e1f", false, 0},
      // Blanks after the spaced form's '-' and before an index.
      {canonical + ". 1", true, 1},
      {spaced + ":\t2", true, 2},
      {"42 1b 7c 3e 5f 0a 4c 1d-  9e 2b 6a 7f 8c 9d 0e 1f. 3", true, 3},
      {"42 1b 7c 3e 5f 0a 4c 1d- 9e 2b 6a 7f 8c 9d 0e 1f", true, -1},
      {"421B7C3E-5F0A-4C1D-9E2B-6A7F8C9D0E1F.4", true, 4},
      {"42 1B 7C 3E 5F A 4C 1D-9E 2B 6A 7F 8C 9D E 1F", true, -1},
  };
  for (const Case& c : cases) {
    // Each id goes through both fields. The destination form adds a '!', which must change neither
    // the verdict nor the id quoted in the error.
    for (const bool source : {true, false}) {
      const std::string text = source ? "||||||||" + c.id + "|" : "|||||||||!" + c.id;
      const Parsed p = parse(text);
      const std::string field = source ? "source" : "dest";
      EXPECT_EQ(p.ok, c.taken) << text << ": " << p.err;
      // After a refusal the message is compared with blanks and trailing text intact, and the
      // record is not looked at.
      if (!c.taken) {
        EXPECT_EQ(p.err, "ERROR: invalid " + field + " vnic/vm: " + c.id + "\n");
        continue;
      }
      // The uuid's first and last byte are checked, which shows a group lost or shifted. Groups of
      // one digit, like "A" and "E" in the upper-case case, must not move the end.
      const size_t uuidAt = source ? 122 : 142;
      EXPECT_EQ(p.record.raw[uuidAt], 0x42) << text;
      EXPECT_EQ(p.record.raw[uuidAt + 15], 0x1f) << text;
      const uint32_t vnicBit = source ? 0x400u : 0x800u, vmBit = source ? 0x1000u : 0x2000u;
      // Exactly one bit may be set: the vNIC bit with an index, the VM bit without. The index word
      // is 0 for a VM, so these bits, not that word, tell the two kinds apart.
      EXPECT_EQ(p.present(), c.index < 0 ? vmBit : vnicBit) << text;
      EXPECT_EQ(LE::get32(p.record.raw, uuidAt + 16), c.index < 0 ? 0u : uint32_t(c.index)) << text;
    }
  }
}

}  // namespace
