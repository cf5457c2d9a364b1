// A filter's switches and counters through request 15: kif counters and
// flags, TCP strict and shared flags, timeouts whose unreported ones come
// back unflagged, the address-set configuration, and the module's own log
// levels, which take any port or none.
#include <gtest/gtest.h>

#include "FirewallSettingsHost.h"
#include "model/Faults.h"

using namespace SimTest;
using Sim::Fault;
using Sim::FaultKind;

namespace {

// Indexes into the timeout block: the value of timeout i is the word at 4 * i and its flag the
// byte at 80 + i. kEstablished is thus at 8 with its flag at 82, and kTsDiff, the last of the 20,
// at 76 with its flag at 99.
constexpr size_t kEstablished = 2, kUdpSingle = 7, kTsDiff = 19;

class FirewallSettings : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kSettingsHost)); }
  // The body is 20 words followed by 20 flag bytes, 100 in all. A flag set in the request asks for
  // that timeout; a flag still set in the answer says that its value was reported.
  Answer timeouts(const std::vector<size_t>& wanted) {
    Body body(100);
    for (size_t i : wanted) body.byte(80 + i, 1);
    return send(host, 36, body, kSettingsPort);
  }
  Sim::SimHost host;
};

TEST_F(FirewallSettings, KifCountersAndFlags) {
  const Answer stats = send(host, 27, Body(136), kSettingsPort);
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(stats.wide(8 * i), i + 1) << i;
  // The 1316 bytes are one word, 32 names of 40 bytes and, from 1284, 32 flag bytes.
  const Answer flags = send(host, 34, Body(1316), kSettingsPort);
  EXPECT_EQ(flags.word(0), 5u);
  EXPECT_EQ(flags.name(4, 40), "first");
  EXPECT_EQ(flags.name(44, 40), "second");
  EXPECT_EQ(flags.name(84, 40), "") << "the names end";
  EXPECT_EQ(flags.body[1284], 1);
  // The host file gives the second flag no value, and it reads as 0.
  EXPECT_EQ(flags.body[1285], 0);
  // The closing numbers limit the fault to one use and to opcode 34.
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::NoNul, 0, 1, 34});
  const Answer full = send(host, 34, Body(1316), kSettingsPort);
  // textLen gives the full width of the field when it finds no NUL within it.
  EXPECT_EQ(LE::textLen(full.body.data(), 4, 40), 40u) << "no NUL in the field";
}

TEST_F(FirewallSettings, TcpStrictAndSharedTakeBitZero) {
  EXPECT_EQ(send(host, 33, Body(4), kSettingsPort).word(0), 0u);
  // 3 has bit 0 set and reads back as 1, so the other bits are dropped; 2 has it clear and
  // switches the setting off again.
  ASSERT_EQ(send(host, 32, Body(4).word(0, 3), kSettingsPort).status, 0u);
  EXPECT_EQ(send(host, 33, Body(4), kSettingsPort).word(0), 1u);
  send(host, 32, Body(4).word(0, 2), kSettingsPort);
  EXPECT_EQ(send(host, 33, Body(4), kSettingsPort).word(0), 0u);
  send(host, 38, Body(4).word(0, 1), kSettingsPort);
  EXPECT_EQ(send(host, 39, Body(4), kSettingsPort).word(0), 1u);
  // The flag is 1 at this point, so the 0 read back shows that 0xFE cleared it although seven of
  // its bits are set.
  send(host, 38, Body(4).word(0, 0xFE), kSettingsPort);
  EXPECT_EQ(send(host, 39, Body(4), kSettingsPort).word(0), 0u);
}

TEST_F(FirewallSettings, UnreportedTimeoutsComeBackUnflagged) {
  std::vector<size_t> all(20);
  for (size_t i = 0; i < 20; ++i) all[i] = i;
  const Answer a = timeouts(all);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(a.body[80 + i], i == kTsDiff ? 0 : 1) << i;
  EXPECT_EQ(a.word(4 * kEstablished), 3600u);
  // The host file does give this timeout the value 9, but it must not leak into the answer.
  EXPECT_EQ(a.word(4 * kTsDiff), 0u) << "no value for an unreported one";

  const Answer one = timeouts({kUdpSingle});
  EXPECT_EQ(one.word(4 * kUdpSingle), 30u);
  EXPECT_EQ(one.word(4 * kEstablished), 0u) << "not asked for";
  EXPECT_EQ(one.body[80 + kEstablished], 0);
}

TEST_F(FirewallSettings, SetTimeoutStoresTheFlaggedValuesOnly) {
  Body set(100);
  // The value 99 is written without its flag on purpose; the answer below must still have the
  // seeded 30.
  set.word(4 * kEstablished, 60).byte(80 + kEstablished, 1).word(4 * kUdpSingle, 99);
  set.word(4 * kTsDiff, 5).byte(80 + kTsDiff, 1);
  ASSERT_EQ(send(host, 35, set, kSettingsPort).status, 0u);
  const Answer a = timeouts({kEstablished, kUdpSingle, kTsDiff});
  EXPECT_EQ(a.word(4 * kEstablished), 60u);
  EXPECT_EQ(a.word(4 * kUdpSingle), 30u) << "its flag was not set";
  EXPECT_EQ(a.body[80 + kTsDiff], 0) << "set, yet still unreported";
}

// Opcode 40: sub-command at 0, set name at 4, family at 40, address at 44;
// answers at 80 and 84.  The steps run in order on one host.
TEST_F(FirewallSettings, AddrSetConfiguration) {
  struct Step {
    const char* what;
    uint32_t sub;
    const char* set;
    uint16_t family;
    std::vector<uint8_t> address;
    // After a display, `first` is 1 while the kif switch is on and `second` is the state of the
    // set: 0 unset, 1 enabled, 2 disabled. After setvalid and clearvalid they are the address's
    // valid count before and after the step. Refused steps expect both to stay 0.
    uint32_t status, first, second;
  };
  const std::vector<uint8_t> host1{10, 0, 0, 1},
      v6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  const Step steps[] = {
      {"display, kif only", 4, "", 0, {}, 0, 1, 0},
      {"kif disabled", 2, "", 0, {}, 0, 0, 0},
      {"display", 4, "", 0, {}, 0, 0, 0},
      {"kif enabled", 1, "", 0, {}, 0, 0, 0},
      {"display with a set", 4, "ips", 0, {}, 0, 1, 0},
      {"set enabled", 1, "ips", 0, {}, 0, 0, 0},
      {"display", 4, "ips", 0, {}, 0, 1, 1},
      {"set disabled", 2, "ips", 0, {}, 0, 0, 0},
      {"display", 4, "ips", 0, {}, 0, 1, 2},
      {"set unset", 3, "ips", 0, {}, 0, 0, 0},
      {"display", 4, "ips", 0, {}, 0, 1, 0},
      {"setvalid", 5, "ips", 1, host1, 0, 2, 3},
      {"setvalid again", 5, "ips", 1, host1, 0, 3, 3},
      {"clearvalid", 6, "ips", 1, host1, 0, 3, 2},
      {"setvalid IPv6", 5, "ips", 2, v6, 0, 0, 1},
      {"the IPv4 bytes as IPv6", 5, "ips", 2, host1, 30, 0, 0},
      {"a network is no host address", 5, "ips", 1, {10, 0, 1, 0}, 30, 0, 0},
      {"an unknown family", 5, "ips", 3, host1, 30, 0, 0},
      {"no set named", 5, "", 1, host1, 29, 0, 0},
      {"an unknown set", 5, "nope", 1, host1, 29, 0, 0},
      {"display of an unknown set", 4, "nope", 0, {}, 29, 0, 0},
      {"an unknown sub-command", 7, "ips", 0, {}, 3, 0, 0},
  };
  for (const Step& s : steps) {
    Body body(88);
    body.word(0, s.sub).name(4, 36, s.set).bytes(44, s.address);
    // Body has no setter for 16 bits, so the family is written into a copy, and it is the copy
    // that is sent.
    std::vector<uint8_t> bytes = body;
    LE::put16(bytes.data(), 40, s.family);
    const Answer a = send(host, 40, bytes, kSettingsPort);
    // A wrong status ends the test, since the later steps would then run from a different state.
    ASSERT_EQ(a.status, s.status) << s.what;
    EXPECT_EQ(a.word(80), s.first) << s.what;
    EXPECT_EQ(a.word(84), s.second) << s.what;
  }
  std::string out;
  host.control({"show"}, out);
  const nlohmann::json fw = nlohmann::json::parse(out)["firewalls"][0];
  EXPECT_EQ(fw["addrSetStats"], true);
  EXPECT_EQ(fw["addrSets"][0]["statsState"], "unset");
  // Where the steps above leave the counts: 2 to 3, still 3, then back to 2 for the IPv4 address,
  // and 0 to 1 for the IPv6 one.
  EXPECT_EQ(fw["addrSets"][0]["addresses"][0]["valid"], 2);
  EXPECT_EQ(fw["addrSets"][0]["addresses"][1]["valid"], 1);
}

TEST_F(FirewallSettings, LogLevelsTakeAnyPortOrNone) {
  // The same port id as the settings filter with an agent that no filter has, so a lookup by port
  // would find nothing.
  const Port otherAgent{1, 1, kSettingsPort.id, "nobody"};
  struct Case {
    const char* what;
    uint32_t word;
    Port port;
    uint32_t status;
  };
  // The component is in the low bits and the level starts at bit 24. 1 << 28 therefore asks for
  // level 16, one above the highest level accepted.
  const Case cases[] = {
      {"dp 15 without a port", 1u | (15u << 24), kNoPort, 0},
      {"cp 3 on a filter", 2u | (3u << 24), kSettingsPort, 0},
      {"cp 4 on a port with no filter", 2u | (4u << 24), otherAgent, 0},
      {"component 0", 0u | (1u << 24), kNoPort, 3},
      {"component 3", 3u, kNoPort, 3},
      {"high bits set", 1u | (1u << 28), kNoPort, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send(host, 28, Body(4).word(0, c.word), c.port).status, c.status) << c.what;
  // The word itself is valid; the status 25 comes from the length, which must be exactly 4.
  EXPECT_EQ(send(host, 28, Body(8).word(0, 1), kNoPort).status, 25u);
  EXPECT_EQ(host.state().kernelLogLevels[0], 15u);
  // The second cp case replaced the 3 of the first, and the refused words changed neither level.
  EXPECT_EQ(host.state().kernelLogLevels[1], 4u);
}

}  // namespace
