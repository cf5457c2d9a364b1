// Aggregation keys: which record fields each mask bit puts into the hashed
// image, per kind of record, and the aggregated conversion and merging.
#include "flow/FlowAggregationKey.h"

#include <gtest/gtest.h>

#include <vector>

#include "FlowRecords_testutil.h"
#include "byteorder/ByteOrder.h"
#include "flow/FlowRecordConversion.h"
#include "support/QrelFWHash.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
namespace Mask = AggregationMask;
namespace Image = AggregationImage;
namespace LE = ByteOrder::LE;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes from off up to off + size out of the key's image. Nothing checks the range, so
// the caller must keep off + size within Image::kSize.
Bytes imageField(const FWFlowAggregationKey_t& key, size_t off, size_t size) {
  return Bytes(key.image + off, key.image + off + size);
}

// Carries IPv4 addresses and ports besides its MACs, so the layer 2 cases can tell that the MACs
// are picked and the ports left out.
const FlowRecordBuilder kLayer2 = FlowRecordBuilder()
                                      .type(5)
                                      .protocol(6)
                                      .family(2)
                                      .macs({1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1})
                                      .ipv4("10.0.0.1", "10.0.0.2")
                                      .ports(FlowRecord::kIPv4Area, 1, 2);
const FlowRecordBuilder kIcmp =
    FlowRecordBuilder().type(3).protocol(1).family(2).ipv4("10.0.0.1", "10.0.0.2").byte(178, 8);
const FlowRecordBuilder kTcp4 = FlowRecordBuilder()
                                    .type(2)
                                    .protocol(6)
                                    .family(2)
                                    .ipv4("10.0.0.1", "10.0.0.2")
                                    .ports(FlowRecord::kIPv4Area, 1000, 80)
                                    .dpi(FlowRecord::kIPv4Area, "TLS");
const FlowRecordBuilder kUdp6 = FlowRecordBuilder()
                                    .type(2)
                                    .protocol(17)
                                    .family(28)
                                    .ipv6("2001:db8::1", "2001:db8::2")
                                    .ports(FlowRecord::kIPv6Area, 53, 5353)
                                    .dpi(FlowRecord::kIPv6Area, "QUIC");
// Family 10 is neither the 2 of the IPv4 records nor the 28 of the IPv6 one. The addresses are
// filled in, yet source and source port are expected to leave the image zero.
const FlowRecordBuilder kTcpOtherFamily =
    FlowRecordBuilder().type(2).protocol(6).family(10).ipv4("10.0.0.1", "10.0.0.2");

TEST(FlowAggregationKey, WithoutAggregationTheKeyIsTheStoredFlowId) {
  FlowRecordBuilder b;
  b.flowId(0x0102030405060708).protocol(6).family(2).ipv4("1.1.1.1", "2.2.2.2");
  const FWFlowAggregationKey_t key = getAggregationKey(b, 0x3ff00);
  // The stored id comes out with its bytes in reverse order: 0x0102030405060708 gives
  // 0x0807060504030201. No hash is involved, and the image stays zero.
  EXPECT_EQ(0x0807060504030201u, key.value);
  EXPECT_EQ(Bytes(Image::kSize, 0), imageField(key, 0, Image::kSize));
}

// Runs a table of record and mask pairs. For each it compares the field's bytes, checks that the
// key is the hash of the image, and then, unless the case opts out, that the bytes outside the
// field are zero.
TEST(FlowAggregationKey, EachMaskBitFillsItsFieldsPerKindOfRecord) {
  const uint8_t ip4a[] = {10, 0, 0, 1}, ip4b[] = {10, 0, 0, 2};
  Bytes ip6a(16, 0), ip6b(16, 0);
  ip6a[0] = ip6b[0] = 0x20, ip6a[1] = ip6b[1] = 0x01, ip6a[2] = ip6b[2] = 0x0d;
  ip6a[3] = ip6b[3] = 0xb8, ip6a[15] = 1, ip6b[15] = 2;
  // A kind word and its address, padded to 16 bytes, as the image holds them.
  auto endpoint = [](uint32_t kind, Bytes address) {
    // The kind is a 32-bit word with its low byte first: 1 for IPv4, 2 for IPv6 and 3 for MAC
    // addresses. With the 16 address bytes it makes the 20 that the endpoint cases compare.
    Bytes b{uint8_t(kind), 0, 0, 0};
    // An IPv4 address gets 12 zero bytes and a MAC 10. Without the padding the expected vector
    // would be shorter than the field and never compare equal.
    address.resize(16, 0);
    b.insert(b.end(), address.begin(), address.end());
    return b;
  };
  struct Case {
    const char* what;
    const FlowRecordBuilder& record;
    // May combine several bits; the loop adds Mask::kOn.
    uint32_t bit;
    size_t off, size;
    Bytes expected;
    bool fieldAlone = true;  // the bits set nothing else
  };
  // Ports are expected high byte first, so 1000 is 03 e8 and 5353 is 14 e9. DPI text appears only
  // beside another selected field, which is why those cases turn fieldAlone off: the port or
  // source bytes are set as well.
  const Case cases[] = {
      {"layer 2 source", kLayer2, Mask::kSource, 0, 20, endpoint(3, {1, 2, 3, 4, 5, 6})},
      {"layer 2 dest", kLayer2, Mask::kDest, 20, 20, endpoint(3, {6, 5, 4, 3, 2, 1})},
      {"layer 2 takes no ports", kLayer2, Mask::kSourcePort | Mask::kDestPort, 42, 4, Bytes(4, 0)},
      {"ICMP source", kIcmp, Mask::kSource, 0, 20, endpoint(1, Bytes(ip4a, ip4a + 4))},
      {"ICMP takes no ports", kIcmp, Mask::kSourcePort, 42, 2, Bytes(2, 0)},
      {"TCP/IPv4 dest", kTcp4, Mask::kDest, 20, 20, endpoint(1, Bytes(ip4b, ip4b + 4))},
      {"TCP/IPv4 source port", kTcp4, Mask::kSourcePort, 42, 2, Bytes{0x03, 0xe8}},
      {"TCP/IPv4 dest port", kTcp4, Mask::kDestPort, 44, 2, Bytes{0x00, 0x50}},
      {"TCP/IPv4 DPI with a port bit", kTcp4, Mask::kDpi | Mask::kDestPort, 59, 4,
       Bytes{'T', 'L', 'S', 0}, false},
      {"DPI alone takes nothing", kTcp4, Mask::kDpi, 59, 24, Bytes(24, 0)},
      {"UDP/IPv6 source", kUdp6, Mask::kSource, 0, 20, endpoint(2, ip6a)},
      {"UDP/IPv6 dest", kUdp6, Mask::kDest, 20, 20, endpoint(2, ip6b)},
      {"UDP/IPv6 ports", kUdp6, Mask::kSourcePort | Mask::kDestPort, 42, 4,
       Bytes{0, 53, 0x14, 0xe9}},
      {"UDP/IPv6 DPI", kUdp6, Mask::kDpi | Mask::kSource, 59, 5, Bytes{'Q', 'U', 'I', 'C', 0},
       false},
      {"TCP of another family", kTcpOtherFamily, Mask::kSource | Mask::kSourcePort, 0, 44,
       Bytes(44, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FWFlowAggregationKey_t key = getAggregationKey(c.record, Mask::kOn | c.bit);
    EXPECT_EQ(c.expected, imageField(key, c.off, c.size));
    // The hash covers the whole image, unused bytes included. Fields left out must therefore stay
    // zero, or records that agree on the selected fields would get different keys.
    EXPECT_EQ(hashlittle2(key.image, Image::kSize, 0, 0), key.value);
    if (!c.fieldAlone) continue;
    Bytes rest = imageField(key, 0, Image::kSize);
    // Blanks the field just checked, so that any byte still set was written outside it.
    std::fill(rest.begin() + static_cast<long>(c.off),
              rest.begin() + static_cast<long>(c.off + c.size), 0);
    EXPECT_EQ(Bytes(Image::kSize, 0), rest);
  }
}

TEST(FlowAggregationKey, ScalarFieldsTakeTheirBits) {
  // Works on a copy, as kTcp4 is shared with the other tests.
  FlowRecordBuilder b = kTcp4;
  b.rule(0x01020304).direction(2).etherType(0x86dd);
  const FWFlowAggregationKey_t all =
      getAggregationKey(b, Mask::kOn | Mask::kProtocol | Mask::kRuleId | Mask::kDirection |
                               Mask::kEtherType | Mask::kRecordType);
  EXPECT_EQ(6, all.image[Image::kProtocol]);
  // The rule id and direction are stored low byte first, but the EtherType below high byte first,
  // as 86 dd.
  EXPECT_EQ(0x01020304u, LE::get32(all.image, Image::kRuleId));
  EXPECT_EQ(2u, LE::get32(all.image, Image::kDirection));
  EXPECT_EQ(Bytes({0x86, 0xdd}), imageField(all, Image::kEtherType, 2));
  EXPECT_EQ(2, all.image[Image::kRecordType]);
  const FWFlowAggregationKey_t none = getAggregationKey(b, Mask::kOn);
  EXPECT_EQ(Bytes(Image::kSize, 0), imageField(none, 0, Image::kSize));
  // Records differing only in fields outside the mask share a key.
  FlowRecordBuilder other = b;
  // Changes the rule and the source port (1000 to 2000) but keeps destination port 80. A key over
  // the destination port thus stays equal, while one over the source port must differ.
  other.rule(9).ports(FlowRecord::kIPv4Area, 2000, 80);
  EXPECT_EQ(getAggregationKey(b, Mask::kOn | Mask::kDestPort).value,
            getAggregationKey(other, Mask::kOn | Mask::kDestPort).value);
  EXPECT_NE(getAggregationKey(b, Mask::kOn | Mask::kSourcePort).value,
            getAggregationKey(other, Mask::kOn | Mask::kSourcePort).value);
}

TEST(FlowAggregation, AggregatedRecordHoldsTheSelectedAndTheRequiredFields) {
  FlowRecordBuilder b = kTcp4;
  b.flowId(5).rule(12).direction(1).etherType(0x0800).times(10, 20).counters(1, 2, 3, 4);
  b.states(FlowRecord::kIPv4Area, 4, 10);
  const std::string vnic = "vnic.001";
  // Leaves out protocol, rule, direction and EtherType. Of these only the protocol is then missing
  // from the result; the others come from the record itself.
  const uint32_t mask = Mask::kOn | Mask::kSource | Mask::kDestPort | Mask::kDpi;
  tarn::FlowRecord r;
  buildAggregatedRecord(b, vnic, getAggregationKey(b, mask), mask, &r);
  EXPECT_EQ("10.0.0.1", r.source());
  EXPECT_FALSE(r.has_dest());
  EXPECT_EQ(80, r.destport());
  EXPECT_FALSE(r.has_sourceport());
  EXPECT_FALSE(r.has_protocol());
  // Required by the message, so the first record's when not selected.
  EXPECT_EQ(12, r.ruleid());
  EXPECT_EQ(tarn::FlowRecord::VNIC_AS_DESTINATION, r.direction());
  EXPECT_TRUE(r.IsInitialized());
  EXPECT_EQ("TIMEWAIT", r.tcpstate());  // the other side's, whatever the direction
  EXPECT_EQ("TLS", r.attributes(0));
  EXPECT_EQ(0x0800, r.ethertype());
  // The record's own flow id, not the hashed key value.
  EXPECT_EQ(5, r.flowid());
  EXPECT_EQ(vnic, r.vnicid());
  EXPECT_EQ(1, r.sessions());
  EXPECT_EQ(4, r.outbytes());

  const uint32_t scalars = Mask::kOn | Mask::kProtocol | Mask::kRuleId | Mask::kDirection;
  // Reuses r, which still holds a source and a DPI attribute from the first call. The last two
  // checks thus also show that the conversion drops earlier contents.
  buildAggregatedRecord(b, vnic, getAggregationKey(b, scalars), scalars, &r);
  EXPECT_EQ(6, r.protocol());
  EXPECT_EQ(12, r.ruleid());
  EXPECT_EQ(tarn::FlowRecord::VNIC_AS_DESTINATION, r.direction());
  EXPECT_FALSE(r.has_source());
  EXPECT_EQ(0, r.attributes_size());
}

// Each case merges one record into a fresh entry. The start moves only to an earlier non-zero time
// and the end only to a later one, while counters add up and sessions grows by one.
TEST(FlowAggregation, MergingAddsCountersAndWidensTheTimes) {
  struct Case {
    int64_t start, end;  // the entry's
    uint32_t recStart, recEnd;
    int64_t wantStart, wantEnd;
  };
  const Case cases[] = {
      {100, 200, 50, 300, 50, 300},
      {100, 200, 150, 150, 100, 200},
      {100, 200, 0, 100, 100, 200},  // a zero start is no start
      {-1, -5, 10, 20, -1, 20},      // a negative start is never replaced
  };
  for (const Case& c : cases) {
    FlowTotals entry{1, 2, 3, 4, c.start, c.end, 1};
    mergeFlowRecord(FlowRecordBuilder().times(c.recStart, c.recEnd).counters(10, 20, 30, 40),
                    &entry);
    EXPECT_EQ(c.wantStart, entry.startTime);
    EXPECT_EQ(c.wantEnd, entry.endTime);
    EXPECT_EQ(11, entry.inPkts);
    EXPECT_EQ(22, entry.outPkts);
    EXPECT_EQ(33, entry.inBytes);
    EXPECT_EQ(44, entry.outBytes);
    EXPECT_EQ(2, entry.sessions);
  }
  FlowTotals wrapping;
  wrapping.inBytes = INT64_MAX;
  mergeFlowRecord(FlowRecordBuilder().counters(0, 0, 1, 0), &wrapping);
  // INT64_MAX plus 1 must wrap to INT64_MIN. Plain signed addition would be undefined behaviour
  // here, so the merge has to add in a way that wraps.
  EXPECT_EQ(INT64_MIN, wrapping.inBytes);
}

TEST(FlowAggregation, TotalsOfOneRecordAreItsOwn) {
  const FlowTotals t =
      flowTotals(FlowRecordBuilder().times(5, 9).counters(1, 2, UINT64_MAX, 4).record());
  tarn::FlowRecord r;
  applyTotals(t, &r);
  EXPECT_EQ(1, r.inpkts());
  EXPECT_EQ(2, r.outpkts());
  // The unsigned 64-bit counter is carried over bit for bit into a signed field, so UINT64_MAX
  // reads as -1.
  EXPECT_EQ(-1, r.inbytes());
  EXPECT_EQ(4, r.outbytes());
  EXPECT_EQ(5, r.starttime());
  EXPECT_EQ(9, r.endtime());
  // A single record counts as one session, the base to which merging adds.
  EXPECT_EQ(1, r.sessions());
}

}  // namespace
