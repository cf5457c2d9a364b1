/*
 * Builds the fixed-size records and parameter blocks sent for service instances, profiles and
 * filters, then reads fields back at literal offsets with the little-endian getters. Instance
 * inputs are assembled as protobuf text by Attr and Instance and parsed before they reach the
 * builder, while profiles and filters are passed as plain strings. The offsets, widths and total
 * sizes written here are the layout contract, so moving a field in a builder means changing these
 * numbers too. Oversized input is either refused with InvalidInput or cut to leave room for a
 * terminator, depending on the field.
 */
#include "service/TarnKernelRecords.h"

#include <gtest/gtest.h>

#include "ServiceTest.h"

namespace QrelTarn::testing {
namespace {

using ByteOrder::LE::get32;
using ByteOrder::LE::getText;

// The attributes text is spliced in unescaped, so it must be valid protobuf text such as the
// output of Attr, and an empty string leaves transportAttributes present but empty. The slot is
// fixed at a nonzero 4, which lets a later check prove that the slot is not written into the
// record.
tarn::ServiceInstance Instance(int impl, int transport, const std::string& attributes,
                               const std::string& id = "si-1") {
  return FromText<tarn::ServiceInstance>(
      "id: '" + id + "' name: 'svc' generationNumber: 1 implementationType: " +
      std::to_string(impl) + " transportType: " + std::to_string(transport) +
      " transportAttributes { " + attributes + " } slotNum: 4");
}

std::string Attr(const std::string& key, const std::string& value) {
  return "attributes { key: '" + key + "' value: '" + value + "' }";
}

TEST(TarnInstanceRecord, DeploymentTypeFromImplementationAndTransport) {
  struct Case {
    int impl, transport;
    uint32_t expected;
  };
  // For the two vNIC types the transport decides: HOKE gives 1, GUXNET3 gives 2 and GRE_V4 falls
  // to 0. HOST_BASED_ENDPOINT stays at 0 even with GUXNET3, so it must not be grouped with
  // HOST_BASED_VNIC_ENDPOINT.
  const Case cases[] = {
      {tarn::HOST_BASED_VNIC, tarn::HOKE, 1},
      {tarn::HOST_BASED_VNIC, tarn::GUXNET3, 2},
      {tarn::HOST_BASED_VNIC, tarn::GRE_V4, 0},
      {tarn::HOST_BASED_VNIC_ENDPOINT, tarn::HOKE, 1},
      {tarn::HOST_BASED_VNIC_ENDPOINT, tarn::GUXNET3, 2},
      {tarn::L2_BOUNDARY, tarn::GRE_V4, 3},
      {tarn::L3_BOUNDARY, tarn::HOKE, 4},
      {tarn::LOGICAL_TO_PHYSICAL_BOUNDARY, tarn::PBR, 4},
      {tarn::SAAS_CLOUD, tarn::NONE, 4},
      {tarn::WQA_FILTERS, tarn::HOKE, 0},
      {tarn::HOST_BASED_ENDPOINT, tarn::GUXNET3, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rec;
    // ASSERT stops the test on a failed build, since the read below would otherwise index a vector
    // that may be empty.
    ASSERT_EQ(BuildInstanceRecord(Instance(c.impl, c.transport, ""), rec), TarnStatus::Ok);
    EXPECT_EQ(get32(rec.data(), StoreInstanceRecord::kDeployType), c.expected)
        << "impl " << c.impl << " transport " << c.transport;
  }
}

TEST(TarnInstanceRecord, TransportCodes) {
  // The index is the schema's transport value. Transports 0 and 9 both map to 2, so a code cannot
  // be turned back into one transport.
  const uint32_t expected[] = {2, 1, 3, 4, 5, 8, 9, 6, 7, 2, 11};
  for (int t = 0; t <= 10; ++t) EXPECT_EQ(TransportCode(t), expected[t]) << t;
  // Values outside 0 to 10 give 0, which no transport in the table uses.
  EXPECT_EQ(TransportCode(11), 0u);
  EXPECT_EQ(TransportCode(-1), 0u);
}

TEST(TarnInstanceRecord, TransportOptionsLandWhereTheTransportPutsThem) {
  // One attribute list serves all three builds, so any difference between the records comes from
  // the transport alone.
  const std::string attrs = Attr("IPADDRESS", "10.0.0.9") + Attr("GRE-KEY", "5") +
                            Attr("GRE-FLAGS", "3") + Attr("GRE-ENCAP-PROTOCOL", "25944") +
                            Attr("GATEWAY-MAC", "00:50:56:01:02:03") + Attr("FLIP-DIR", "1");
  std::vector<uint8_t> gre, mac;
  ASSERT_EQ(BuildInstanceRecord(Instance(tarn::L3_BOUNDARY, tarn::GRE_V4, attrs), gre),
            TarnStatus::Ok);
  ASSERT_EQ(BuildInstanceRecord(Instance(tarn::L3_BOUNDARY, tarn::MAC_REDIRECT, attrs), mac),
            TarnStatus::Ok);
  // The GRE layout fills the record exactly: the address takes 120 to 247, three 4-byte values
  // follow from 248, the MAC text takes 260 to 291 and the flip byte is last at 292.
  ASSERT_EQ(gre.size(), 293u);

  EXPECT_EQ(getText(gre.data(), 0, 32), "si-1");
  EXPECT_EQ(getText(gre.data(), 120, 128), "10.0.0.9");
  EXPECT_EQ(get32(gre.data(), 248), 5u);
  EXPECT_EQ(get32(gre.data(), 252), 3u);
  EXPECT_EQ(get32(gre.data(), 256), 25944u);
  EXPECT_EQ(getText(gre.data(), 260, 32), "00:50:56:01:02:03");
  EXPECT_EQ(gre[292], 1);

  // Under MAC redirect the GRE keys are ignored and the flip byte moves to 248.
  EXPECT_EQ(getText(mac.data(), 120, 128), "10.0.0.9");
  // With the flip byte first, the MAC text starts at the unaligned offset 249. The record keeps
  // its 293 bytes, as the 27 zero bytes compared from 266 show.
  EXPECT_EQ(mac[248], 1);
  EXPECT_EQ(getText(mac.data(), 249, 32), "00:50:56:01:02:03");
  // The MAC text's 17 characters end at 265; no GRE value follows it.
  EXPECT_EQ(std::vector<uint8_t>(mac.begin() + 266, mac.end()), std::vector<uint8_t>(27, 0));

  // Transport keys of no transport at all are ignored; the address is not.
  std::vector<uint8_t> hoke;
  ASSERT_EQ(BuildInstanceRecord(Instance(tarn::HOST_BASED_VNIC, tarn::HOKE, attrs), hoke),
            TarnStatus::Ok);
  EXPECT_EQ(getText(hoke.data(), 120, 128), "10.0.0.9");
  EXPECT_EQ(std::vector<uint8_t>(hoke.begin() + 248, hoke.end()), std::vector<uint8_t>(45, 0));
}

TEST(TarnInstanceRecord, ALaterKeyReplacesTheWholeField) {
  const std::string attrs = Attr("GATEWAY-MAC", "00:50:56:01:02:03") + Attr("GATEWAY-MAC", "ab") +
                            Attr("IPADDRESS", "10.0.0.100") + Attr("IPADDRESS", "1.2.3.4");
  std::vector<uint8_t> rec;
  ASSERT_EQ(BuildInstanceRecord(Instance(tarn::L3_BOUNDARY, tarn::GRE_V6, attrs), rec),
            TarnStatus::Ok);
  // Raw bytes are compared because getText ends at the first NUL and would hide a stale tail.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[260]), 32),
            std::string("ab") + std::string(30, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[120]), 12),
            std::string("1.2.3.4") + std::string(5, '\0'));
}

TEST(TarnInstanceRecord, BoundsOfIdNameAndAddress) {
  std::vector<uint8_t> rec;
  // 127 characters plus the terminator fill the 128-byte address field. One more is refused rather
  // than cut, and the next case shows this through the MACADDRESS key.
  EXPECT_EQ(
      BuildInstanceRecord(
          Instance(tarn::L3_BOUNDARY, tarn::HOKE, Attr("IPADDRESS", std::string(127, 'a'))), rec),
      TarnStatus::Ok);
  EXPECT_EQ(getText(rec.data(), 120, 128).size(), 127u);
  EXPECT_EQ(
      BuildInstanceRecord(
          Instance(tarn::L3_BOUNDARY, tarn::HOKE, Attr("MACADDRESS", std::string(128, 'a'))), rec),
      TarnStatus::InvalidInput);
  EXPECT_EQ(
      BuildInstanceRecord(Instance(tarn::L3_BOUNDARY, tarn::HOKE, "", std::string(31, 'i')), rec),
      TarnStatus::Ok);
  EXPECT_EQ(getText(rec.data(), 0, 32), std::string(31, 'i'));
  // A longer id would run into the name: refused.
  EXPECT_EQ(
      BuildInstanceRecord(Instance(tarn::L3_BOUNDARY, tarn::HOKE, "", std::string(32, 'i')), rec),
      TarnStatus::InvalidInput);

  auto named = Instance(tarn::L3_BOUNDARY, tarn::HOKE, "");
  // Unlike the id, an overlong name is cut, not refused: 62 characters from offset 32 put the
  // terminator at 94, short of the slot's place at 96.
  named.set_name(std::string(80, 'n'));
  ASSERT_EQ(BuildInstanceRecord(named, rec), TarnStatus::Ok);
  EXPECT_EQ(getText(rec.data(), 32, 68), std::string(62, 'n'));
  // Nothing at 96, where a listing keeps the slot.
  EXPECT_EQ(get32(rec.data(), 96), 0u);
}

TEST(TarnProfileRecords, ProfileRecordFieldsAndWidths) {
  auto rec = BuildProfileRecord({"sp-1", "si-1", "nic-1.2", "vt", ""});
  ASSERT_EQ(rec.size(), 292u);
  EXPECT_EQ(getText(rec.data(), 0, 32), "sp-1");
  EXPECT_EQ(getText(rec.data(), 32, 32), "si-1");
  EXPECT_EQ(getText(rec.data(), 64, 100), "nic-1.2");
  EXPECT_EQ(getText(rec.data(), 164, 64), "vt");
  EXPECT_EQ(getText(rec.data(), 228, 64), "");
  // Both 70-character values are cut to 63, so the field at 164 keeps its terminator and does not
  // run into the one at 228.
  rec = BuildProfileRecord({"sp", "si", "f", std::string(70, 'v'), std::string(70, 'w')});
  EXPECT_EQ(getText(rec.data(), 164, 64), std::string(63, 'v'));
  EXPECT_EQ(getText(rec.data(), 228, 64), std::string(63, 'w'));
}

TEST(TarnProfileRecords, FilterFlagsBlockPointsAtAServiceFilterRecord) {
  std::vector<uint8_t> block, filter;
  BuildFilterFlags("si-1", "nic-1.2", block, filter);
  ASSERT_EQ(block.size(), 116u);
  ASSERT_EQ(filter.size(), 642u);
  EXPECT_EQ(getText(block.data(), 0, 100), "si-1");
  EXPECT_EQ(get32(block.data(), 100), 0u);
  EXPECT_EQ(get32(block.data(), 104), 642u);
  // The block stores the raw address of the filter vector's bytes, so filter must outlive the
  // block and must not be resized while the block is in use.
  EXPECT_EQ(ByteOrder::LE::getPtr(block.data(), 108), filter.data());
  EXPECT_EQ(getText(filter.data(), 0, 100), "nic-1.2");
  EXPECT_EQ(get32(filter.data(), 436), 96u);
}

TEST(TarnProfileRecords, FilterParameterBlock) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> attributes;
    size_t size;
    uint32_t n, onFail;
    std::string firstEntry;
  };
  // failOpen sets the on-fail value and is not written as an entry; the match is case-sensitive,
  // so "True" leaves 0. The size still counts it: 48 bytes plus 260 per attribute given, so three
  // attributes make 828 although n is 2.
  const Case cases[] = {
      {{{"failOpen", "True"}}, 308, 0, 0, ""},
      {{{"failOpen", "true"}}, 308, 0, 1, ""},
      {{{"mode", "tap"}, {"failOpen", "true"}, {"x", ""}}, 828, 2, 1, "mode=tap"},
      {{}, 48, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block;
    // Starting at 9, which no case expects, exposes a builder that leaves its outputs unset.
    uint32_t n = 9, onFail = 9;
    ASSERT_EQ(BuildFilterParams("si-1", c.attributes, block, &n, &onFail, nullptr), TarnStatus::Ok);
    EXPECT_EQ(block.size(), c.size);
    EXPECT_EQ(get32(block.data(), 40), c.n);
    EXPECT_EQ(get32(block.data(), 44), c.onFail);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(onFail, c.onFail);
    if (c.n > 0) {
      EXPECT_EQ(get32(block.data(), 48), 0u);
      EXPECT_EQ(getText(block.data(), 52, 256), c.firstEntry);
      // An entry is a 4-byte index and 256 bytes of text, so the second starts at 48 + 260 = 308.
      // An empty value keeps its equals sign.
      EXPECT_EQ(get32(block.data(), 308), 1u);
      EXPECT_EQ(getText(block.data(), 312, 256), "x=");
    }
  }
  std::vector<uint8_t> block;
  uint32_t n = 0, onFail = 0;
  // The id has the 40 bytes before the count at offset 40, so 39 characters and a terminator just
  // fit.
  EXPECT_EQ(BuildFilterParams(std::string(39, 'i'), {}, block, &n, &onFail, nullptr),
            TarnStatus::Ok);
  EXPECT_EQ(BuildFilterParams(std::string(40, 'i'), {}, block, &n, &onFail, nullptr),
            TarnStatus::InvalidInput);
  // "k=" and 300 characters make 302, cut to 255 plus a terminator; entry text is shortened where
  // an overlong id is refused.
  std::vector<std::pair<std::string, std::string>> one{{"k", std::string(300, 'v')}};
  ASSERT_EQ(BuildFilterParams("si", one, block, &n, &onFail, nullptr), TarnStatus::Ok);
  EXPECT_EQ(getText(block.data(), 52, 256).size(), 255u);
}

}  // namespace
}  // namespace QrelTarn::testing
