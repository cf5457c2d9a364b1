/*
 * Checks how one kernel flow record turns into export fields, and how those fields lie on the
 * wire. Tests write a flow at known offsets, construct the record from its bytes plus vNIC text,
 * packet and octet counts and an update flag, and read the result through fields(), isActive() and
 * isFinal(). Record type, protocol and family steer the conversion, so the case tables vary those
 * and keep the rest of the flow alike. The last test also passes the record through a packet to
 * check byte positions.
 */
#include "flow/QrelIpfixRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "IpfixTestSupport.h"
#include "byteorder/ByteOrder.h"
#include "flow/QrelIpfixPacket.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

using namespace testing;
namespace BE = ByteOrder::BE;

std::string hex(const uint8_t* bytes, size_t n) {
  std::string out;
  // Two hex digits and the terminating NUL.
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// Every layout the address area can have, filled alike: the record must
// take the fields its protocol and family name, and nothing else.
KernelFlow filledFlow(uint8_t protocol, uint8_t family) {
  KernelFlow flow(7, 2, protocol, family);
  // The order of these writes matters. The IPv6 source starts at the IPv4 source, so the IPv4 pair
  // written next replaces its first 8 bytes; the tail of 2001:db8::1 remains, which gives the
  // mixed source address in v6Src.
  flow.address(F::kIPv4Area.source, "2001:db8::1").address(F::kIPv6Area.dest, "2001:db8::2");
  flow.address(F::kIPv4Area.source, "10.1.2.3").address(F::kIPv4Area.dest, "10.4.5.6");
  // For ICMP the source port bytes are read as type and code: 0x0801 is type 8, code 1, and 0x8101
  // is type 0x81, code 1.
  flow.be16(F::kIPv4Area.sourcePort, 0x0801).be16(F::kIPv4Area.destPort, 80);
  flow.be16(F::kIPv6Area.sourcePort, 0x8101).be16(F::kIPv6Area.destPort, 443);
  return flow;
}

TEST(IpfixRecord, AddressesPortsAndIcmpByProtocolAndFamily) {
  struct Case {
    uint8_t protocol, family;
    const char* v4;  // source and destination, hex
    const char* v6;
    uint16_t sourcePort, destPort;
    uint8_t icmpType, icmpCode;
  };
  const char* v4 = "0a0102030a040506";
  const char* v6Src = "0a0102030a040506000000000000000120010db8000000000000000000000002";
  const char* none4 = "0000000000000000";
  // The cases keep pointers into this string, so it has to outlive them unchanged.
  std::string none6(64, '0');
  // For TCP and UDP the family picks the address area, and family 10 gets no addresses or ports.
  // Protocols 1 and 0 take the IPv4 area and 58 and 41 the IPv6 area by protocol alone, which is
  // why they are paired with the opposite family here. Protocol 47 gets neither area.
  const Case cases[] = {
      {6, 2, v4, none6.c_str(), 0x0801, 80, 0, 0}, {17, 2, v4, none6.c_str(), 0x0801, 80, 0, 0},
      {6, 28, none4, v6Src, 0x8101, 443, 0, 0},    {17, 28, none4, v6Src, 0x8101, 443, 0, 0},
      {6, 10, none4, none6.c_str(), 0, 0, 0, 0},   {1, 28, v4, none6.c_str(), 0, 0, 8, 1},
      {58, 2, none4, v6Src, 0, 0, 0x81, 1},        {0, 28, v4, none6.c_str(), 0, 0, 0, 0},
      {41, 2, none4, v6Src, 0, 0, 0, 0},           {47, 2, none4, none6.c_str(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "protocol " << int(c.protocol) << " family " << int(c.family));
    KernelFlow flow = filledFlow(c.protocol, c.family);
    CQrelIpfixRecord record(asRecords(flow.bytes()), kVnicText, 0, 0, false);
    const IpfixRecordFields& f = record.fields();
    EXPECT_EQ(hex(f.sourceIPv4, 4) + hex(f.destIPv4, 4), c.v4);
    EXPECT_EQ(hex(f.sourceIPv6, 16) + hex(f.destIPv6, 16), c.v6);
    EXPECT_EQ(f.sourcePort, c.sourcePort);
    EXPECT_EQ(f.destPort, c.destPort);
    EXPECT_EQ(f.icmpType, c.icmpType);
    EXPECT_EQ(f.icmpCode, c.icmpCode);
    EXPECT_EQ(f.protocol, c.protocol);
  }
}

TEST(IpfixRecord, FirewallEventByRecordTypeAndUpdate) {
  struct Case {
    uint8_t type;
    bool update;
    uint8_t event;
    bool active, final;
  };
  // The update flag turns event 1 into 5 for type 1 and changes nothing for type 2. Types 3 to 5
  // give event 0 and are neither active nor final.
  const Case cases[] = {{1, false, 1, true, false},  {1, true, 5, true, false},
                        {2, false, 2, false, true},  {2, true, 2, false, true},
                        {3, false, 0, false, false}, {4, false, 0, false, false},
                        {5, false, 0, false, false}, {6, false, 3, false, true}};
  for (const Case& c : cases) {
    // Reads as type and flag: 11 is type 1 as an update.
    SCOPED_TRACE(int(c.type) * 10 + c.update);
    KernelFlow flow(1, c.type, 6, 2);
    CQrelIpfixRecord record(asRecords(flow.bytes()), kVnicText, 0, 0, c.update);
    EXPECT_EQ(record.fields().firewallEvent, c.event);
    EXPECT_EQ(record.isActive(), c.active);
    EXPECT_EQ(record.isFinal(), c.final);
  }
}

TEST(IpfixRecord, ActiveFlowEndsNowOthersWhenTheKernelSaid) {
  for (uint8_t type : {1, 2, 6}) {
    KernelFlow flow(1, type, 6, 2);
    flow.le32(F::kStartTime, 1000).le32(F::kEndTime, 2000);
    // An active flow's end is taken from the real time, so the test brackets the construction;
    // comparing with a single reading could fail when the second changes.
    uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    CQrelIpfixRecord record(asRecords(flow.bytes()), kVnicText, 0, 0, false);
    const IpfixRecordFields& f = record.fields();
    uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_EQ(f.startTime, 1000u);
    if (type == 1) {
      EXPECT_GE(f.endTime, before);
      EXPECT_LE(f.endTime, after);
    } else {
      // For types 2 and 6 the kernel's own end time is kept.
      EXPECT_EQ(f.endTime, 2000u);
    }
  }
}

TEST(IpfixRecord, DirectionIsIngressOnlyForInbound) {
  // Kernel direction 1 becomes 0, ingress; 2 and the unset 0 both become 1.
  for (auto [direction, expected] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{0, 1}}) {
    KernelFlow flow(1, 2, 6, 2);
    flow.u8(F::kDirection, static_cast<uint8_t>(direction));
    EXPECT_EQ(
        CQrelIpfixRecord(asRecords(flow.bytes()), kVnicText, 0, 0, false).fields().flowDirection,
        expected);
  }
}

TEST(IpfixRecord, VnicTextCanonicalOrSpacedElseRefused) {
  KernelFlow flow(1, 2, 6, 2);
  // Both spellings have to give the same 16 bytes.
  for (const char* text : {kVnicText, "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff"}) {
    CQrelIpfixRecord record(asRecords(flow.bytes()), text, 0, 0, false);
    const IpfixRecordFields& f = record.fields();
    EXPECT_EQ(std::memcmp(f.vnicUuid, kVnicUuid, 16), 0) << text;
  }
  // The cast gives the braced list one common element type, which a range-for over it needs.
  for (const char* text : {"not-a-uuid", "", static_cast<const char*>(nullptr)}) {
    try {
      CQrelIpfixRecord(asRecords(flow.bytes()), text, 0, 0, false);
      ADD_FAILURE() << (text ? text : "null");
    } catch (const CQrelFWException& e) {
      EXPECT_EQ(e.getCode(), FW_STATUS_INVALID_NETWORK_ADDRESS);
    }
  }
}

TEST(IpfixRecord, IPv4DataRecordOnTheWire) {
  KernelFlow flow(0x0102030405060708ull, 2, 6, 2);
  flow.bytesAt(F::kSourceMac, {1, 2, 3, 4, 5, 6}).bytesAt(F::kDestMac, {7, 8, 9, 10, 11, 12});
  flow.address(F::kIPv4Area.source, "192.0.2.1").address(F::kIPv4Area.dest, "192.0.2.2");
  flow.be16(F::kIPv4Area.sourcePort, 40000)
      .be16(F::kIPv4Area.destPort, 22)
      .be16(F::kEtherType, 0x0800);
  flow.le32(F::kStartTime, 0x11223344).le32(F::kEndTime, 0x55667788);
  flow.le32(F::kRuleId, 0xA1B2C3D4).le32(F::kExportedValue, 0xCAFE0001);
  flow.u8(F::kDirection, 1);
  // Packets come first here but second on the wire. Both values exceed 32 bits and differ in each
  // half, so a cut or swapped counter would show.
  CQrelIpfixRecord record(asRecords(flow.bytes()), kVnicText, 0x1000000002ull, 0x3000000004ull,
                          false);
  CQrelIpfixPacket packet;
  packet.addRecord(kIpfixTemplateIPv4, record, 0);
  ASSERT_EQ(packet.length(), 16 + 4 + 80);
  // Skips the 16-byte message header and the 4-byte set header, so the offsets below count from
  // the start of the record.
  const uint8_t* r = packet.data() + 20;
  EXPECT_EQ(hex(r, 12), "0102030405060708090a0b0c");
  EXPECT_EQ(hex(r + 12, 8), "c0000201c0000202");
  EXPECT_EQ(BE::get16(r, 20), 40000);
  EXPECT_EQ(BE::get16(r, 22), 22);
  // Protocol 6, then ICMP type and code, which stay zero for TCP.
  EXPECT_EQ(hex(r + 24, 3), "060000");
  EXPECT_EQ(BE::get16(r, 27), 0x0800);
  // Times, rule id and exported value are little-endian in the flow and big-endian on the wire.
  EXPECT_EQ(BE::get32(r, 29), 0x11223344u);
  EXPECT_EQ(BE::get32(r, 33), 0x55667788u);
  EXPECT_EQ(BE::get64(r, 37), 0x3000000004ull);  // octets
  EXPECT_EQ(BE::get64(r, 45), 0x1000000002ull);  // packets
  EXPECT_EQ(hex(r + 53, 2), "0200");             // deleted, ingress
  EXPECT_EQ(BE::get32(r, 55), 0xA1B2C3D4u);
  // The rule id ends at 55 + 4 = 59, and the 16-byte vNIC id runs up to 75.
  EXPECT_EQ(std::memcmp(r + 59, kVnicUuid, 16), 0);
  EXPECT_EQ(BE::get32(r, 75), 0xCAFE0001u);
  // The tag ends at 79, and one padding byte brings the record to 80.
  EXPECT_EQ(r[79], 0);
}

}  // namespace
}  // namespace QrelFirewall
