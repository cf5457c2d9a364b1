// The per-filter settings of a host file: what cannot be read is refused
// naming its place, the shipped settings host seeds what the golden cases
// need, and `show` prints the settings as they were given.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FirewallSettingsHost.h"
#include "HostFileText.h"

using namespace SimTest;

namespace {

// Repeats a single address, as the limit tests care about the length of the list alone; the 256
// equal entries accepted below show that duplicates are not refused.
std::string addresses(size_t n) {
  std::string list;
  for (size_t i = 0; i < n; ++i) list += (i ? ", " : "") + std::string("\"ip 10.0.0.1\"");
  return "[" + list + "]";
}

// Gives 0 to n - 1 as a JSON list, and "[]" for 0.
std::string numbers(size_t n) {
  std::string list;
  for (size_t i = 0; i < n; ++i) list += (i ? ", " : "") + std::to_string(i);
  return "[" + list + "]";
}

TEST(FirewallSettingsHostFile, RefusesWhatItCannotRead) {
  // `names` is a piece of text the refusal must contain, so the message can be reworded as long as
  // it still names the place.
  struct Case {
    std::string text;
    const char* names;
  };
  // Several cases sit just past a limit: 257 addresses, 18 counters where the settings host fills
  // 17, five connection counters where it gives four, and 4294967296, one more than 32 bits hold.
  // A flag name of 40 letters would fill the 40-byte field of opcode 34 and leave no room for a
  // NUL. The upper-case timeout name shows that names are matched by case.
  const Case cases[] = {
      {filterWith(R"("spoofGuard": {"addresses": )" + addresses(257) + "}"), "at most 256"},
      {filterWith(R"("spoofGuard": {"addresses": ["ip 10.0.0.1", "addrset web"]})"),
       "stands alone"},
      {filterWith(R"("spoofGuard": {"mac": "00:50:56:00:00:01-00:50:56:00:00:02"})"), "'mac'"},
      {filterWith(R"("spoofGuard": {"stats": {"goodArp": -1}})"), "'goodArp'"},
      {filterWith(R"("timeouts": {"dfw.tcp.nothing": 1})"), "'timeouts'"},
      {filterWith(R"("timeouts": {"dfw.tcp.opening": 4294967296})"), "'dfw.tcp.opening'"},
      {filterWith(R"("unreportedTimeouts": ["DFW.TS_DIFF"])"), "'unreportedTimeouts'"},
      {filterWith(R"("kifStats": )" + numbers(18)), "'kifStats'"},
      {filterWith(R"("kifFlags": {"flags": [{"name": ")" + std::string(40, 'f') + R"("}]})"),
       "'name'"},
      {filterWith(R"("connections": [{"from": "10.0.0.1", "to": "2001:db8::1"}])"), "'to'"},
      {filterWith(R"("connections": [{"from": "10.0.0.1", "to": "10.0.0.2", "protocol": "sctp"}])"),
       "'protocol'"},
      {filterWith(
           R"("connections": [{"from": "10.0.0.1", "to": "10.0.0.2", "counters": [1, 2, 3, 4, 5]}])"),
       "'counters'"},
      {filterWith(R"("addrSets": [{"name": "s", "statsState": "on"}])"), "'statsState'"},
      {R"({"kernelLogLevels": {"dp": 16}})", "'kernelLogLevels'"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(c.text);
    EXPECT_NE(why.find(c.names), std::string::npos) << c.names << ": " << why;
  }
  // The other side of the limit: 256 addresses load, and refusal then returns "(taken)".
  EXPECT_EQ(refusal(filterWith(R"("spoofGuard": {"addresses": )" + addresses(256) + "}")),
            "(taken)");
}

TEST(FirewallSettingsHostFile, ShowPrintsTheSettingsAsGiven) {
  Sim::SimHost host;
  host.load(nlohmann::json::parse(kSettingsHost));
  std::string out;
  ASSERT_EQ(host.control({"show"}, out), 0) << out;
  const nlohmann::json shown = nlohmann::json::parse(out);
  // The settings host gives no log levels, so this is the default shown, as are tcpStrict and
  // lastAttributes below.
  EXPECT_EQ(shown["kernelLogLevels"]["dp"], 0);
  const nlohmann::json& fw = shown["firewalls"][0];
  EXPECT_EQ(fw["connections"][1]["from"], "2001:db8::1");
  EXPECT_EQ(fw["connections"][1]["to"], "2001:db8::2");
  // The family is not in the host file: it is derived from the addresses, 10 for this IPv6 pair.
  EXPECT_EQ(fw["connections"][1]["family"], 10);
  EXPECT_EQ(fw["connections"][0]["toPort"], 80);
  EXPECT_EQ(fw["connections"][0]["counters"][3], 4);
  EXPECT_EQ(fw["spoofGuard"]["mac"], "00:50:56:00:00:01");
  EXPECT_EQ(fw["spoofGuard"]["addresses"][1], "ip 2001:db8::1");
  EXPECT_EQ(fw["spoofGuard"]["stats"]["goodArp"], 7);
  EXPECT_EQ(fw["kifStats"][16], 17);
  EXPECT_EQ(fw["kifFlags"]["flags"][0]["name"], "first");
  EXPECT_EQ(fw["timeouts"]["dfw.tcp.established"], 3600);
  EXPECT_EQ(fw["unreportedTimeouts"][0], "dfw.ts_diff");
  EXPECT_EQ(fw["tcpStrict"], false);
  EXPECT_TRUE(fw["lastAttributes"].is_null());
}

// What the golden cases rely on.
TEST(FirewallSettingsHostFile, TheShippedSettingsHostLoads) {
  std::ifstream in(std::string(QREL_SOURCE_DIR) + "/sim/hosts/settings.json");
  // This has to stop the test, because parsing a stream that did not open would throw and hide the
  // missing file's name.
  ASSERT_TRUE(in) << "sim/hosts/settings.json";
  const Sim::HostState state = Sim::loadHostDescription(nlohmann::json::parse(in));
  // The checks below index filters 0 to 2 directly, so a different count must end the test here.
  ASSERT_EQ(state.filters.size(), 3u);
  const Sim::SimFilterSettings& first = state.filters[0].firewall.settings;
  ASSERT_EQ(first.connections.size(), 3u);
  int v6 = 0;
  // Byte 87 of a connection record holds the family; each comparison adds 1 for an IPv6 connection
  // and 0 otherwise.
  for (const Sim::ConnectionRecord& c : first.connections) v6 += c[87] == 10;
  EXPECT_EQ(v6, 1);
  ASSERT_EQ(first.spoofGuard.addresses.size(), 2u);
  EXPECT_EQ(LE::get16(first.spoofGuard.addresses[1].data(), 0), 2u) << "IPv6";
  EXPECT_TRUE(first.spoofGuard.enabled);
  EXPECT_FALSE(first.kifFlags.empty());
  // No size is checked beforehand, so at() is used: a missing set or address throws and fails the
  // test instead of reading out of range.
  const Sim::SimAddrSet& allowed = state.filters[0].firewall.addrSets.at(0);
  EXPECT_EQ(allowed.addresses.at(0).valid, 0);
  EXPECT_TRUE(state.filters[0].firewall.addrSets.at(1).addresses.empty());
  for (size_t i : {1u, 2u}) {
    const Sim::SimSpoofGuard& sg = state.filters[i].firewall.settings.spoofGuard;
    ASSERT_EQ(sg.addresses.size(), 1u);
    EXPECT_EQ(LE::get16(sg.addresses[0].data(), 0), 11u) << "a set reference";
    // Filters 1 and 2 both refer to a set, but the entry is enabled on filter 1 and disabled on
    // filter 2, so the golden cases have both states.
    EXPECT_EQ(sg.enabled, i == 1);
  }
  // 32 is as many as the opcode 34 answer can carry: 32 names of 40 bytes fill it from 4 up to the
  // flag bytes at 1284.
  EXPECT_EQ(state.filters[2].firewall.settings.kifFlags.size(), 32u);
}

}  // namespace
