// Kernel flow records decoded and converted whole, per family and protocol,
// with TCP states by direction and the DPI area.
#include "flow/FlowRecordConversion.h"

#include <gtest/gtest.h>

#include "../support/LogCapture.h"
#include "FlowRecords_testutil.h"
#include "support/QrelFWSslNames.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

const std::string kVnic = "50123456-789a-bcde-f012-3456789abcde.002";

tarn::FlowRecord converted(const FWFlowRecord_t& record) {
  tarn::FlowRecord out;
  buildFlowRecord(record, kVnic, &out);
  return out;
}

TEST(FlowRecordDecoder, ReadsEveryFieldInItsByteOrder) {
  FlowRecordBuilder b;
  b.flowId(0x0102030405060708).type(2).protocol(6).family(2).etherType(0x0800).times(11, 22);
  b.macs({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}).counters(1, 2, 3, 0x1122334455667788);
  b.rule(4242).direction(1).byte(139, 7).byte(140, 8).byte(141, 3);
  b.byte(FlowRecord::kExportedValue, 0x99);
  b.ipv4("10.0.0.1", "10.0.0.2", "10.0.0.3").ports(FlowRecord::kIPv4Area, 1234, 80, 8080);
  b.states(FlowRecord::kIPv4Area, 4, 10).byte(184, 0x34).byte(185, 0x12);
  const FWFlowFields f = decodeFlowRecord(b);
  EXPECT_EQ(0x0102030405060708u, f.flowId);
  EXPECT_EQ(0x99u, f.exportedValue);
  EXPECT_EQ(11u, f.startTime);
  EXPECT_EQ(22u, f.endTime);
  EXPECT_EQ(2, f.recordType);
  EXPECT_EQ(6, f.protocol);
  EXPECT_EQ(0x0800, f.etherType);
  EXPECT_EQ(12, f.destMac[5]);
  EXPECT_EQ(0x1122334455667788u, f.bytesOut);
  EXPECT_EQ(4242u, f.ruleId);
  EXPECT_EQ(1, f.direction);
  EXPECT_EQ(7, f.byte139);
  EXPECT_EQ(8, f.byte140);
  EXPECT_EQ(3, f.flags);
  ASSERT_EQ(&f.ipv4, f.byFamily());
  EXPECT_EQ(1234, f.ipv4.sourcePort);
  EXPECT_EQ(80, f.ipv4.destPort);
  EXPECT_EQ(8080, f.ipv4.middlePort);
  EXPECT_TRUE(f.ipv4.hasMiddle);
  EXPECT_EQ(0x1234, f.ipv4.tcpNumber);
  EXPECT_EQ(4, f.ipv4.stateOneSide);
  EXPECT_EQ(10, f.ipv4.stateOtherSide);
  EXPECT_EQ(0x04, f.ipv4.icmpType);
  EXPECT_EQ(0xd2, f.ipv4.icmpCode);
  EXPECT_EQ(0x0200000a0100000au, f.areaWord);
  EXPECT_EQ(nullptr, decodeFlowRecord(FlowRecordBuilder().family(10)).byFamily());
  EXPECT_FALSE(decodeFlowRecord(FlowRecordBuilder().family(28).ipv6("::1", "::2")).ipv6.hasMiddle);
}

TEST(FlowRecordConversion, WholeRecordPerFamilyAndProtocol) {
  using FR = FlowRecord::AreaLayout;
  const FR& v4 = FlowRecord::kIPv4Area;
  const FR& v6 = FlowRecord::kIPv6Area;
  struct Case {
    const char* what;
    FlowRecordBuilder record;
    const char* source;
    const char* dest;
    int sourcePort, destPort;  // -1: absent
    const char* tcpState;      // null: absent
    int icmpType, icmpCode;    // -1: absent
  };
  const Case cases[] = {
      {"layer-2 pass",
       FlowRecordBuilder()
           .type(4)
           .protocol(6)
           .family(2)
           .macs({0, 0x50, 0x56, 1, 2, 3}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff})
           .ipv4("1.1.1.1", "2.2.2.2"),
       "00:50:56:01:02:03", "ff:ff:ff:ff:ff:ff", -1, -1, nullptr, -1, -1},
      {"ICMP",
       FlowRecordBuilder()
           .type(3)
           .protocol(1)
           .family(2)
           .ipv4("10.1.1.1", "10.1.1.2")
           .byte(178, 8)
           .byte(179, 0),
       "10.1.1.1", "10.1.1.2", -1, -1, nullptr, 8, 0},
      {"protocol 0 reads IPv4 whatever the family",
       FlowRecordBuilder().type(2).protocol(0).family(28).ipv4("10.9.9.9", "10.8.8.8"), "10.9.9.9",
       "10.8.8.8", -1, -1, nullptr, -1, -1},
      {"ICMPv6",
       FlowRecordBuilder()
           .type(2)
           .protocol(58)
           .family(28)
           .ipv6("fe80::1", "ff02::2")
           .byte(230, 135)
           .byte(231, 0),
       "fe80::1", "ff02::2", -1, -1, nullptr, 135, 0},
      {"protocol 41",
       FlowRecordBuilder().type(2).protocol(41).family(2).ipv6("2001:db8::1", "2001:db8::2"),
       "2001:db8::1", "2001:db8::2", -1, -1, nullptr, -1, -1},
      {"TCP over IPv4",
       FlowRecordBuilder()
           .type(2)
           .protocol(6)
           .family(2)
           .direction(2)
           .ipv4("192.168.1.5", "8.8.8.8")
           .ports(v4, 40000, 443)
           .states(v4, 4, 6),
       "192.168.1.5", "8.8.8.8", 40000, 443, "EST", -1, -1},
      {"TCP over IPv6",
       FlowRecordBuilder()
           .type(1)
           .protocol(6)
           .family(28)
           .direction(2)
           .ipv6("2001:db8::5", "2001:db8::6")
           .ports(v6, 5555, 22)
           .states(v6, 1, 9),
       "2001:db8::5", "2001:db8::6", 5555, 22, "LISTEN", -1, -1},
      {"UDP over IPv4",
       FlowRecordBuilder()
           .type(2)
           .protocol(17)
           .family(2)
           .ipv4("10.0.0.1", "10.0.0.53")
           .ports(v4, 5353, 53)
           .states(v4, 4, 4),
       "10.0.0.1", "10.0.0.53", 5353, 53, nullptr, -1, -1},
      {"UDP over IPv6",
       FlowRecordBuilder().type(6).protocol(17).family(28).ipv6("::1", "::2").ports(v6, 1, 65535),
       "::1", "::2", 1, 65535, nullptr, -1, -1},
      {"TCP of another family",
       FlowRecordBuilder()
           .type(2)
           .protocol(6)
           .family(10)
           .ipv4("1.2.3.4", "5.6.7.8")
           .ports(v4, 1, 2),
       nullptr, nullptr, -1, -1, nullptr, -1, -1},
      {"another protocol",
       FlowRecordBuilder().type(2).protocol(47).family(2).ipv4("1.2.3.4", "5.6.7.8"), nullptr,
       nullptr, -1, -1, nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tarn::FlowRecord r = converted(c.record);
    EXPECT_EQ(c.source ? c.source : "-", r.has_source() ? r.source() : "-");
    EXPECT_EQ(c.dest ? c.dest : "-", r.has_dest() ? r.dest() : "-");
    EXPECT_EQ(c.sourcePort, r.has_sourceport() ? r.sourceport() : -1);
    EXPECT_EQ(c.destPort, r.has_destport() ? r.destport() : -1);
    EXPECT_EQ(c.tcpState ? c.tcpState : "-", r.has_tcpstate() ? r.tcpstate() : "-");
    EXPECT_EQ(c.icmpType, r.has_icmptype() ? r.icmptype() : -1);
    EXPECT_EQ(c.icmpCode, r.has_icmpcode() ? r.icmpcode() : -1);
    EXPECT_EQ(decodeFlowRecord(c.record).protocol, r.protocol());
    EXPECT_EQ(0, r.attributes_size());
  }
}

TEST(FlowRecordConversion, CommonFieldsComeFromTheRecord) {
  FlowRecordBuilder b;
  b.flowId(0x8000000000000001).type(2).protocol(6).family(2).etherType(0x86dd).times(100, 200);
  b.counters(1, 2, 3, 4).rule(77).direction(1);
  const tarn::FlowRecord r = converted(b);
  EXPECT_EQ(tarn::FlowRecord::INACTIVE_FLOW, r.rectype());
  EXPECT_EQ(kVnic, r.vnicid());
  EXPECT_EQ(tarn::FlowRecord::VNIC_AS_DESTINATION, r.direction());
  EXPECT_EQ(100, r.starttime());
  EXPECT_EQ(200, r.endtime());
  EXPECT_EQ(77, r.ruleid());
  EXPECT_EQ(0x86dd, r.ethertype());
  EXPECT_EQ(static_cast<int64_t>(0x8000000000000001), r.flowid());
  EXPECT_EQ(1, r.inpkts());
  EXPECT_EQ(2, r.outpkts());
  EXPECT_EQ(3, r.inbytes());
  EXPECT_EQ(4, r.outbytes());
  EXPECT_EQ(1, r.sessions());
  for (uint8_t direction : {0, 2, 3})
    EXPECT_EQ(tarn::FlowRecord::VNIC_AS_SOURCE, converted(b.direction(direction)).direction());
}

TEST(FlowRecordConversion, TcpStateIsTheOtherSidesForIncomingFlows) {
  struct Case {
    uint8_t family;
    uint8_t direction;
    const char* state;
  };
  for (const Case& c : {Case{2, 1, "TIMEWAIT"}, Case{2, 2, "Other(11)"}, Case{2, 0, "Other(11)"},
                        Case{28, 1, "TIMEWAIT"}, Case{28, 2, "Other(11)"}}) {
    const auto& layout = c.family == 2 ? FlowRecord::kIPv4Area : FlowRecord::kIPv6Area;
    FlowRecordBuilder b;
    b.type(2).protocol(6).family(c.family).direction(c.direction).states(layout, 11, 10);
    EXPECT_EQ(c.state, converted(b).tcpstate()) << int{c.family} << "/" << int{c.direction};
  }
}

TEST(FlowRecordConversion, StateNames) {
  const char* names[] = {"CLOSED",   "LISTEN",  "SYNSENT", "SYNRECV",  "EST",     "CLOSEWAIT",
                         "FINWAIT1", "CLOSING", "LASTACK", "FINWAIT2", "TIMEWAIT"};
  for (uint16_t s = 0; s <= 10; ++s) EXPECT_EQ(names[s], tcpStateName(s));
  EXPECT_EQ("Other(11)", tcpStateName(11));
  EXPECT_EQ("Other(65535)", tcpStateName(65535));
}

TEST(FlowRecordConversion, DpiAreaDecodedOrKeptAsItsTextWithinTwentyFourBytes) {
  InitSslVersionNames();
  InitCipherSuiteNames();
  const std::string undecodable = "x,3:c030,3:c030,3:c030,3";  // names outgrow 128 bytes
  ASSERT_EQ(24u, undecodable.size());
  char probe[128];
  ASSERT_FALSE(sslinfo2string(undecodable.c_str(), 24, probe, sizeof probe));
  for (uint8_t family : {2, 28}) {
    const auto& layout = family == 2 ? FlowRecord::kIPv4Area : FlowRecord::kIPv6Area;
    FlowRecordBuilder b;
    b.type(2).protocol(17).family(family).dpi(layout, "TLS,1:abc");
    EXPECT_EQ("TLS,abc", converted(b).attributes(0));
    // The whole area filled, the next byte not NUL: the text stops at 24.
    b.dpi(layout, undecodable).byte(layout.dpi + 24, 'Z');
    LogCapture log;
    const tarn::FlowRecord r = converted(b);
    ASSERT_EQ(1, r.attributes_size());
    EXPECT_EQ(undecodable, r.attributes(0));
    EXPECT_TRUE(log.contains("[WARN] Decode DPI attribute failed for " + undecodable + "\n"));
    b.dpi(layout, "");
    EXPECT_EQ(0, converted(b).attributes_size());
  }
}

TEST(FlowRecordConversion, UnknownRecordTypesAreRefusedWithAWarning) {
  for (int type = 0; type < 256; ++type) {
    LogCapture log;
    const bool known = type >= 1 && type <= 6;
    EXPECT_EQ(known, isConvertibleFlow(FlowRecordBuilder().type(static_cast<uint8_t>(type))));
    EXPECT_EQ(!known, log.contains("[WARN] Skipping flow record of unknown type " +
                                   std::to_string(type) + "\n"));
  }
}

}  // namespace
