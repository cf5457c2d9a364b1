// The spoofguard entry through request 15: read back with its MAC, flag and
// addresses; created from a list or one set reference (never above 256
// addresses); deleted by its MAC; its counters; and a count fault that
// claims more addresses than the entry can hold.
#include <gtest/gtest.h>

#include "FirewallSettingsHost.h"
#include "model/Faults.h"

using namespace SimTest;
using Sim::Fault;
using Sim::FaultKind;

namespace {

// A 12-byte head and 256 records of 40 bytes: 12 + 10240 = 10252.
constexpr size_t kInfo = 10252;

// The natural size is 12 + 40 * n but at least 52, so that even an empty list leaves room for one
// record. A non-zero `size` replaces it, which lets a test send a length that disagrees with the
// count. Body throws if a non-empty record does not fit.
std::vector<uint8_t> createBody(const std::vector<std::vector<uint8_t>>& records, size_t size = 0) {
  Body body(size ? size : std::max<size_t>(52, 12 + 40 * records.size()));
  body.bytes(0, {0, 0x50, 0x56, 0, 0, 9}).word(8, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) body.bytes(12 + 40 * i, records[i]);
  return body;
}

// The payload starts at 4 and may be at most 36 bytes long, because the copy does not check the
// record's end.
std::vector<uint8_t> record(uint16_t type, std::vector<uint8_t> payload) {
  std::vector<uint8_t> r(40, 0);
  LE::put16(r.data(), 0, type);
  std::copy(payload.begin(), payload.end(), r.begin() + 4);
  return r;
}

class FirewallSpoofGuard : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kSettingsHost)); }
  Answer check() { return send(host, 25, Body(kInfo).word(8, 1), kSettingsPort); }
  Sim::SimHost host;
};

TEST_F(FirewallSpoofGuard, TheSeededEntryReadsBack) {
  // The records follow the 12-byte head, so the two types are read at 12 and at 52.
  const Answer a = check();
  ASSERT_EQ(a.status, 0u);
  EXPECT_EQ(a.body[5], 1) << "MAC 00:50:56:00:00:01";
  EXPECT_EQ(a.body[6], 1) << "enabled";
  ASSERT_EQ(a.word(8), 2u);
  EXPECT_EQ(LE::get16(a.body.data(), 12), 1u);
  EXPECT_EQ(LE::get16(a.body.data(), 52), 2u);
  const Answer stats = send(host, 26, Body(56), kSettingsPort);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(stats.wide(8 * i), i + 1) << i;
}

TEST_F(FirewallSpoofGuard, CreatesTakeAListOrOneSetReference) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> records;
    uint32_t status;
  };
  const std::vector<uint8_t> v4 = record(1, {10, 1, 1, 1});
  const std::vector<uint8_t> set = record(11, {'w', 'e', 'b'});
  // The 256 addresses come last so that the case after the two refusals is an accepted one, and
  // its IPv4 records are what the check behind the loop finds.
  const Case cases[] = {
      {"no address", {}, 0},
      {"one address", {v4}, 0},
      {"three addresses", {v4, v4, v4}, 0},
      {"a set reference", {set}, 0},
      {"a set reference among addresses", {v4, set}, 3},
      {"257 addresses", std::vector<std::vector<uint8_t>>(257, v4), 3},
      {"256 addresses", std::vector<std::vector<uint8_t>>(256, v4), 0},
  };
  for (const Case& c : cases) {
    const Answer made = send(host, 23, createBody(c.records), kSettingsPort);
    ASSERT_EQ(made.status, c.status) << c.what;
    if (c.status != 0) continue;
    const Answer a = check();
    // A create replaces the entry and does not add to it: after one address and then three, the
    // count is 3 and not 4.
    EXPECT_EQ(a.word(8), c.records.size()) << c.what;
    EXPECT_EQ(a.body[5], 9) << c.what;
    // A created entry is enabled, even one without addresses.
    EXPECT_EQ(a.body[6], 1) << c.what;
  }
  EXPECT_EQ(LE::get16(check().body.data(), 12), 1u);
  ASSERT_EQ(send(host, 23, createBody({set}), kSettingsPort).status, 0u);
  EXPECT_EQ(LE::get16(check().body.data(), 12), 11u);
}

TEST_F(FirewallSpoofGuard, ACreateBodyHoldsOneRecordEvenWhenEmpty) {
  // 12 bytes is the head alone; 51 and 53 are one byte to either side of 52.
  for (size_t size : {12u, 51u, 53u})
    EXPECT_EQ(send(host, 23, createBody({}, size), kSettingsPort).status, 25u) << size;
  EXPECT_EQ(send(host, 23, createBody({}, 52), kSettingsPort).status, 0u);
  EXPECT_EQ(send(host, 23, createBody({record(1, {1, 2, 3, 4})}, 52), kSettingsPort).status, 0u);
  // Two empty records set the count to 2 without writing any bytes, so Body accepts the 52 bytes
  // while the count calls for 92.
  EXPECT_EQ(send(host, 23, createBody({{}, {}}, 52), kSettingsPort).status, 25u);
}

TEST_F(FirewallSpoofGuard, DeletedByItsMacOrAnyWithNone) {
  // The last byte of the MAC differs from the seeded one, so nothing matches and the entry must
  // stay.
  EXPECT_EQ(send(host, 24, Body(8).bytes(0, {0, 0x50, 0x56, 0, 0, 2}), kSettingsPort).status, 30u);
  EXPECT_EQ(check().word(8), 2u) << "still there";
  EXPECT_EQ(send(host, 24, Body(8).bytes(0, {0, 0x50, 0x56, 0, 0, 1}), kSettingsPort).status, 0u);
  const Answer gone = check();
  EXPECT_EQ(gone.word(8), 0u);
  EXPECT_EQ(gone.body[6], 0);
  // The word at 48 is the seventh and last counter, seeded as 7.
  EXPECT_EQ(send(host, 26, Body(56), kSettingsPort).wide(48), 7u) << "counters stay";
  // An all-zero MAC is accepted although the entry is already gone.
  EXPECT_EQ(send(host, 24, Body(8), kSettingsPort).status, 0u);
}

TEST_F(FirewallSpoofGuard, ACountFaultClaimsMoreThan256) {
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::Count, 300, 1, 25});
  const Answer a = check();
  EXPECT_EQ(a.word(8), 300u);
  // The body still has room for 256 records, so a reader must limit the claimed 300 by the size it
  // was given.
  EXPECT_EQ(a.body.size(), kInfo);
  EXPECT_EQ(check().word(8), 2u) << "once";
}

}  // namespace
