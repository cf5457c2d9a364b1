// Flow-filter configuration: file texts <-> 162-byte records, the flags word
// and the feature switch it follows, the refusals, and the saved file as
// protoc reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "CodecTest.h"
#include "byteorder/ByteOrder.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfwlib/support/LogCapture.h"

using namespace QrelFirewall::testing;
using F = FWFlowExclusion_t;

namespace {

// Owns what a loader allocated.
struct LoadedConfig {
  // Flags and size start with values no test expects, so a loader that leaves them unwritten is
  // noticed. A refused load must bring size back to 0 and leave records null, which free accepts.
  FWFlowConfig_t config{0xdead, 0xbeef, nullptr};
  ~LoadedConfig() { std::free(config.records); }
  // config.size is in bytes, so 810 bytes are 5 records of 162.
  uint32_t count() const { return config.size / F::kSize; }
  const uint8_t* record(uint32_t i) const { return config.records[i].raw; }
};

// A message that parses, with every switch off and no filters. The fields are set to false rather
// than left out because required fields must be present; LoadRefusals shows the refusal when they
// are missing. Tests change only what they are about.
tarn::FlowConfiguration baseMessage() {
  tarn::FlowConfiguration m;
  m.set_disableflows(false);
  m.set_disablelayer2(false);
  m.set_performaggregation(false);
  tarn::FlowAggregation* a = m.mutable_aggregation();
  a->set_includesource(false);
  a->set_includedest(false);
  a->set_includeprotocol(false);
  a->set_includedestport(false);
  a->set_includesourceport(false);
  return m;
}

// Sends the message through its encoded form, so the loader under test does its own parsing. The
// status is returned unchecked because refusal tests use this too; records end up owned by out.
FWStatus_t load(const tarn::FlowConfiguration& m, LoadedConfig* out) {
  std::string bytes;
  EXPECT_TRUE(m.SerializeToString(&bytes));
  return FW_LoadFlowConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), &out->config);
}

std::string hex(const uint8_t* p, size_t n) {
  std::string text;
  // Two hex digits and the terminating null.
  char item[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(item, sizeof item, "%02x", p[i]);
    text += item;
  }
  return text;
}

// Loading a configuration also sets the flow monitoring switch, which is global rather than part
// of the result. Resetting on both sides keeps one test's switches from reaching the next, even
// when a test stops at a failed ASSERT.
class FlowConfig : public ::testing::Test {
 protected:
  void SetUp() override { FW_ResetFeatureFlags(); }
  void TearDown() override { FW_ResetFeatureFlags(); }
};

// One filter item: its text, the bits it sets, the bytes it writes, and the
// text the saver writes back for it.
TEST_F(FlowConfig, EachItemTextBecomesItsRecordBytesAndSavesBack) {
  using Set = std::function<void(tarn::FlowExclusion*)>;
  struct Case {
    Set set;
    uint32_t present, negate;
    // Where in the 162-byte record the comparison with bytes starts. Only as many bytes as the hex
    // text spells are compared, so an IPv6 range row checks just its first address.
    size_t offset;
    const char* bytes;
    const char* saved;  // the filter as protoc prints it
  };
  const Case cases[] = {
      {[](auto* f) { f->set_ignoresourceip("!10.0.0.0/8"); }, F::kSrcIp, F::kSrcIp, 50,
       "0a000000ff000000", "1: \"!10.0.0.0/255.0.0.0\""},
      {[](auto* f) { f->set_ignoredestip("192.168.1.1-192.168.1.9"); }, F::kDstIp | F::kDstIpRange,
       0, 82, "c0a80101c0a80109", "2: \"192.168.1.1-192.168.1.9\""},
      {[](auto* f) { f->set_ignoresourceip("2001:db8::1-2001:db8::9"); },
       F::kSrcIp | F::kSrcIpRange | F::kIPv6, 0, 50, "20010db8000000000000000000000001",
       "1: \"2001:db8::1-2001:db8::9\""},
      {[](auto* f) { f->set_ignoredestip("fe80::/64"); }, F::kDstIp | F::kIPv6, 0, 98,
       "ffffffffffffffff0000000000000000", "2: \"fe80::/ffff:ffff:ffff:ffff::\""},
      {[](auto* f) { f->set_ignoresourcemac("!00:11:22:33:44:55/ff:ff:ff:00:00:00"); }, F::kSrcMac,
       F::kSrcMac, 26, "001122000000ffffff000000", "5: \"!00:11:22:00:00:00/ff:ff:ff:00:00:00\""},
      {[](auto* f) { f->set_ignoredestmac("66-77-88-99-aa-bb"); }, F::kDstMac, 0, 38,
       "66778899aabbffffffffffff", "6: \"66:77:88:99:aa:bb/ff:ff:ff:ff:ff:ff\""},
      {[](auto* f) { f->set_ignoreethertype("!0x0806,0x86dd"); }, F::kEthertypes, F::kEthertypes, 9,
       "02"
       "0000000000000000"
       "080686dd00000000",
       "11: \"!0x0806,0x86dd\""},
      {[](auto* f) { f->set_ignoredestprotocol("17,6 1"); }, F::kProtocols, 0, 8,
       "0300"
       "1106010000000000",
       "4: \"17,6,1\""},
      {[](auto* f) {
         // A port is accepted only beside a protocol list that allows one, so the protocols are
         // set as well. The range 80-90 becomes 0050 005a, low port first.
         f->set_ignoredestprotocol("17,6");
         f->set_ignoredestport("!80-90");
       },
       F::kProtocols | F::kDstPort, F::kDstPort, 118, "0050005a", "3: \"!80-90\"\n  4: \"17,6\""},
      {[](auto* f) {
         // A single port fills the first slot and leaves the second 0: 443 is 01bb, then 0000.
         f->set_ignoredestprotocol("6");
         f->set_ignoredestport("443");
       },
       F::kProtocols | F::kDstPort, 0, 118, "01bb0000", "3: \"443\"\n  4: \"6\""},
      {[](auto* f) { f->set_ignoresourcevnic("501a2b3c-1111-2222-3333-444455556666.002"); },
       F::kSrcVnic, 0, 122,
       "501a2b3c111122223333444455556666"
       "02000000",
       "7: \"501a2b3c-1111-2222-3333-444455556666.002\""},
      {[](auto* f) { f->set_ignoredestvm("!501a2b3c-1111-2222-3333-444455556677"); }, F::kDstVm,
       F::kDstVm, 142, "501a2b3c111122223333444455556677",
       "10: \"!50 1a 2b 3c 11 11 22 22-33 33 44 44 55 55 66 77\""},
      // A vNIC wins over a VM of the same side.
      {[](auto* f) {
         f->set_ignoresourcevm("50 1a 2b 3c 11 11 22 22-33 33 44 44 55 55 66 77");
         // The number after the dot follows the 16 UUID bytes as a little-endian 32-bit value: 999
         // is 0x3e7, stored as e7 03 00 00.
         f->set_ignoresourcevnic("501a2b3c-1111-2222-3333-444455556666.999");
       },
       F::kSrcVnic, 0, 122,
       "501a2b3c111122223333444455556666"
       "e7030000",
       "7: \"501a2b3c-1111-2222-3333-444455556666.999\""},
  };
  ScratchDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++n);
    tarn::FlowConfiguration m = baseMessage();
    c.set(m.add_filters());
    LoadedConfig loaded;
    ASSERT_EQ(load(m, &loaded), 0u);
    ASSERT_EQ(loaded.config.size, F::kSize);
    const uint8_t* r = loaded.record(0);
    // The record opens with two little-endian words, the items present and, with the same bit
    // values, the items negated.
    EXPECT_EQ(ByteOrder::LE::get32(r, 0), c.present);
    EXPECT_EQ(ByteOrder::LE::get32(r, 4), c.negate);
    // Two hex digits make one byte.
    const size_t width = std::strlen(c.bytes) / 2;
    EXPECT_EQ(hex(r + c.offset, width), c.bytes);

    const std::string path = dir.path("flows.dat");
    ASSERT_EQ(FW_SaveFlowConfigFile(path.c_str(), &loaded.config), 0u);
    const std::string raw = decodeRaw(readFile(path));
    // The closing brace is part of the search text, so the filter must hold the expected fields
    // and nothing more. This matters for the vNIC and VM row, where the VM must be gone.
    EXPECT_NE(raw.find("5 {\n  " + std::string(c.saved) + "\n}\n"), std::string::npos) << raw;
  }
}

TEST_F(FlowConfig, FlagsFollowTheMessageAndTheFeatureSwitches) {
  struct Case {
    bool disableFlows;
    uint32_t ipfix;
    bool aggregate, source;
    uint32_t flags;
    uint32_t monitoring;
  };
  // Rows one and two differ only in disableFlows, which sets bit 0. Row three also disables flows,
  // but with the export switch at 1 the bit stays clear. In row four includesource is set without
  // performaggregation and adds nothing, so only bit 0 is left. Monitoring is the opposite of
  // disableFlows whatever the export switch says.
  const Case cases[] = {
      {false, 0, true, true, 0x8003C500, 1},
      {true, 0, true, true, 0x8003C501, 0},
      {true, 1, false, false, 0x0, 0},
      {true, 2, false, true, 0x1, 0},  // only exactly 1 counts as on
  };
  for (const Case& c : cases) {
    FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, c.ipfix);
    tarn::FlowConfiguration m = baseMessage();
    m.set_disableflows(c.disableFlows);
    m.set_performaggregation(c.aggregate);
    m.mutable_aggregation()->set_includesource(c.source);
    LoadedConfig loaded;
    ASSERT_EQ(load(m, &loaded), 0u);
    EXPECT_EQ(loaded.config.flags, c.flags);
    EXPECT_EQ(loaded.config.size, 0u);
    // Neither 0 nor 1, so a read that stores nothing fails the comparison.
    uint32_t monitoring = 9;
    FW_GetFeatureFlag(FW_FEATURE_FLOW_MONITORING, &monitoring);
    EXPECT_EQ(monitoring, c.monitoring);
  }
}

TEST_F(FlowConfig, FixtureFileLoadsAndSavesToWhatProtocReads) {
  ScratchDir dir;
  const std::string in = dir.path("in.dat");
  {
    const std::string bytes = codecFixture("FlowConfiguration.full");
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes; the loader opens the file by path right after.
    std::fclose(f);
  }
  LoadedConfig loaded;
  ASSERT_EQ(FW_LoadFlowConfigFile(in.c_str(), &loaded.config), 0u);
  EXPECT_EQ(loaded.config.flags, 0x8003ED1Cu);
  ASSERT_EQ(loaded.count(), 5u);

  const std::string out = dir.path("out.dat");
  ASSERT_EQ(FW_SaveFlowConfigFile(out.c_str(), &loaded.config), 0u);
  // The whole text is compared, which fixes field order and the normalised spellings: /8 comes
  // back as a dotted mask, and MACs always with a mask.
  EXPECT_EQ(decodeRaw(readFile(out)),
            "1: 0\n"
            "2: 1\n"
            "3: 1\n"
            "4: 1\n"
            "5 {\n  1: \"!10.0.0.0/255.0.0.0\"\n  2: \"192.168.1.1-192.168.1.9\"\n}\n"
            "5 {\n  1: \"2001:db8::1-2001:db8::9\"\n}\n"
            "5 {\n  5: \"!00:11:22:00:00:00/ff:ff:ff:00:00:00\"\n"
            "  6: \"66:77:88:99:aa:bb/ff:ff:ff:ff:ff:ff\"\n}\n"
            "5 {\n  3: \"!80-90\"\n  4: \"17,6\"\n  11: \"0x0806,0x86dd\"\n}\n"
            "5 {\n  7: \"501a2b3c-1111-2222-3333-444455556666.002\"\n"
            "  10: \"!50 1a 2b 3c 11 11 22 22-33 33 44 44 55 55 66 77\"\n}\n"
            "6: 1\n"
            "7 {\n  1: 1\n  2: 0\n  3: 1\n  4: 1\n  5: 0\n}\n");
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // Only the permission bits are compared: the saved file is readable and writable by its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // What was saved loads back to the same records.
  LoadedConfig again;
  ASSERT_EQ(FW_LoadFlowConfigFile(out.c_str(), &again.config), 0u);
  EXPECT_EQ(again.config.flags, loaded.config.flags);
  ASSERT_EQ(again.config.size, loaded.config.size);
  // Comparing raw bytes also covers the unused parts of each record, so the loader must fill those
  // the same way each time.
  EXPECT_EQ(std::memcmp(again.config.records, loaded.config.records, loaded.config.size), 0);
}

TEST_F(FlowConfig, FilterThatDoesNotConvertIsRefusedWithSixteenAndItsWarning) {
  using Set = std::function<void(tarn::FlowExclusion*)>;
  struct Case {
    Set set;
    const char* warning;
  };
  // Being set is what counts, not being non-empty: an ethertype of "" is reported as a bad
  // ethertype, while a filter with no field set is an empty one.
  const Case cases[] = {
      {[](auto*) {}, "[WARN] empty flow filter\n"},
      {[](auto* f) { f->set_ignoresourceip("10.0.0.300"); }, "[WARN] bad source ip: 10.0.0.300\n"},
      {[](auto* f) { f->set_ignoredestip("!::1/129"); }, "[WARN] bad dest ip: !::1/129\n"},
      // One family for both addresses: the record cannot carry an IPv4 and an IPv6 item.
      {[](auto* f) {
         f->set_ignoresourceip("10.0.0.1");
         f->set_ignoredestip("2001:db8::1");
       },
       "[WARN] bad dest ip: 2001:db8::1\n"},
      {[](auto* f) {
         f->set_ignoresourceip("2001:db8::1");
         f->set_ignoredestip("10.0.0.1");
       },
       "[WARN] bad dest ip: 10.0.0.1\n"},
      {[](auto* f) { f->set_ignoresourcemac("00:11:22"); }, "[WARN] bad source mac: 00:11:22\n"},
      {[](auto* f) { f->set_ignoredestmac("zz:11:22:33:44:55"); },
       "[WARN] bad dest mac: zz:11:22:33:44:55\n"},
      {[](auto* f) { f->set_ignoreethertype("0x10000"); }, "[WARN] bad ethertype: 0x10000\n"},
      {[](auto* f) { f->set_ignoreethertype(""); }, "[WARN] bad ethertype: \n"},
      {[](auto* f) { f->set_ignoredestprotocol("bogus"); }, "[WARN] bad protocol: bogus\n"},
      {[](auto* f) { f->set_ignoredestport("80"); },
       "[WARN] dest port is defined but protocol is not defined\n"},
      {[](auto* f) {
         // Each listed protocol must allow ports. 17 does, but 1 does not, and the warning names
         // the one at fault.
         f->set_ignoredestprotocol("17,1");
         f->set_ignoredestport("80");
       },
       "[WARN] dest port is defined for protocol 1\n"},
      {[](auto* f) {
         // Negation is refused even for 6, which takes a port when listed plainly.
         f->set_ignoredestprotocol("!6");
         f->set_ignoredestport("80");
       },
       "[WARN] dest port is defined for negate protocol\n"},
      {[](auto* f) {
         f->set_ignoredestprotocol("6");
         // Both numbers are valid ports; only their order, low after high, is wrong.
         f->set_ignoredestport("90-80");
       },
       "[WARN] invalid dest port: 90-80\n"},
      {[](auto* f) { f->set_ignoresourcevnic("501a2b3c-1111-2222-3333-444455556666"); },
       "[WARN] invalid source vnic: 501a2b3c-1111-2222-3333-444455556666\n"},
      {[](auto* f) { f->set_ignoredestvnic("x.001"); }, "[WARN] invalid dest vnic: x.001\n"},
      {[](auto* f) { f->set_ignoresourcevm("vm"); }, "[WARN] invalid source vm: vm\n"},
      {[](auto* f) { f->set_ignoredestvm("not a uuid"); }, "[WARN] invalid dest vm: not a uuid\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++n);
    tarn::FlowConfiguration m = baseMessage();
    // A good filter goes first, so the load fails after one record could already have been
    // converted. The null records and zero size below show that no partial list is handed out.
    m.add_filters()->set_ignoresourceip("10.1.0.0/16");
    c.set(m.add_filters());
    LoadedConfig loaded;
    LogCapture log;
    EXPECT_EQ(load(m, &loaded), 16u);
    EXPECT_TRUE(log.contains(c.warning)) << c.warning;
    EXPECT_EQ(loaded.config.records, nullptr);
    EXPECT_EQ(loaded.config.size, 0u);
    // The switch follows the file even when a filter fails.
    uint32_t monitoring = 0;
    FW_GetFeatureFlag(FW_FEATURE_FLOW_MONITORING, &monitoring);
    EXPECT_EQ(monitoring, 1u);
    // Clears the switch this load has set, so that the next case starts from the defaults.
    FW_ResetFeatureFlags();
  }
}

TEST_F(FlowConfig, LoadRefusals) {
  FWFlowConfig_t out{};
  // Each byte has its continuation bit set, so the first field tag never ends and parsing must
  // fail.
  const char junk[] = "\xff\xff\xff";
  EXPECT_EQ(FW_LoadFlowConfig(nullptr, 3, &out), 3u);
  EXPECT_EQ(FW_LoadFlowConfig(junk, 0, &out), 3u);
  EXPECT_EQ(FW_LoadFlowConfig(junk, 3, nullptr), 3u);
  // The statuses separate the causes: 3 for a null argument or zero length, 16 for content that
  // does not parse or convert, 12 for a file that cannot be opened.
  EXPECT_EQ(FW_LoadFlowConfig(junk, 3, &out), 16u);
  EXPECT_EQ(FW_LoadFlowConfigFile(nullptr, &out), 3u);
  EXPECT_EQ(FW_LoadFlowConfigFile("/nonexistent/flows.dat", &out), 12u);
  // Required fields missing: no parse.
  tarn::FlowConfiguration partial;
  partial.set_disableflows(true);
  // The partial form skips the check for required fields, which lets the test produce such bytes
  // at all.
  const std::string bytes = partial.SerializePartialAsString();
  EXPECT_EQ(FW_LoadFlowConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), &out), 16u);
}

TEST_F(FlowConfig, SaveWritesOnlyWholeRecordsAndRefusesWhatTheFileCannotHold) {
  ScratchDir dir;
  const std::string path = dir.path("flows.dat");
  F records[1] = {};
  // The size is one byte short of a record, and 161 / 162 rounds down to 0. The switches are still
  // written, as explicit zeros.
  FWFlowConfig_t config{0, 161, records};
  // Less than one record: none written.
  ASSERT_EQ(FW_SaveFlowConfigFile(path.c_str(), &config), 0u);
  EXPECT_EQ(decodeRaw(readFile(path)),
            "1: 0\n4: 0\n6: 0\n7 {\n  1: 0\n  2: 0\n  3: 0\n  4: 0\n  5: 0\n}\n");
  // Kept to prove that the refused saves below leave the existing file untouched.
  const std::string before = readFile(path);

  struct Case {
    uint32_t present;
    uint8_t protocols, ethertypes;
    FWStatus_t status;
  };
  // The list counts must be 1 to 8 for protocols and 1 to 4 for ethertypes, the room the record
  // has; 0, 9 and 5 fall outside and give 7. The last two rows give 16 because no item is present:
  // the IPv6 bit only tells the address family.
  const Case cases[] = {
      {F::kSrcPort | F::kProtocols, 1, 0, 7},  // would widen the exclusion if dropped
      {F::kProtocols, 0, 0, 7},
      {F::kProtocols, 9, 0, 7},
      {F::kEthertypes, 0, 0, 7},
      {F::kEthertypes, 0, 5, 7},
      {0, 0, 0, 16},
      {F::kIPv6, 0, 0, 16},
  };
  for (const Case& c : cases) {
    std::memset(records, 0, sizeof records);
    ByteOrder::LE::put32(records[0].raw, 0, c.present);
    records[0].raw[8] = c.protocols;
    records[0].raw[9] = c.ethertypes;
    config = {0, F::kSize, records};
    EXPECT_EQ(FW_SaveFlowConfigFile(path.c_str(), &config), c.status) << c.present;
    EXPECT_EQ(readFile(path), before);
  }
  EXPECT_EQ(FW_SaveFlowConfigFile(nullptr, &config), 3u);
  EXPECT_EQ(FW_SaveFlowConfigFile(path.c_str(), nullptr), 3u);
  // A null record pointer is refused when the size promises a record.
  config = {0, F::kSize, nullptr};
  EXPECT_EQ(FW_SaveFlowConfigFile(path.c_str(), &config), 3u);
}

// (443: a text protoc's raw decoder cannot take for a nested message.)
TEST_F(FlowConfig, DestPortRangeOfOnePortSavesAsOneNumber) {
  ScratchDir dir;
  const std::string path = dir.path("flows.dat");
  F records[1] = {};
  uint8_t* r = records[0].raw;
  ByteOrder::LE::put32(r, 0, F::kProtocols | F::kDstPort);
  // One protocol in the list, number 6, since a saved port needs a protocol beside it.
  r[8] = 1;
  r[10] = 6;
  ByteOrder::BE::put16(r, 118, 443);
  // The loader leaves this upper slot 0 for a single port. An upper port equal to the lower means
  // the same and must not be saved as "443-443".
  ByteOrder::BE::put16(r, 120, 443);
  FWFlowConfig_t config{0, F::kSize, records};
  ASSERT_EQ(FW_SaveFlowConfigFile(path.c_str(), &config), 0u);
  // A port such as 80 would not do here: its characters 0x38 0x30 form a valid message, field 7
  // with value 48, and would print as a nested block.
  EXPECT_NE(decodeRaw(readFile(path)).find("  3: \"443\"\n"), std::string::npos);
}

}  // namespace
