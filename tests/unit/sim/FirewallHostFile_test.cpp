// The firewall part of a host file: rules written as a person reads them
// become the module's records, what cannot be read is refused naming its
// place, the shipped rules host loads, and `show` tells the state.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FirewallHost.h"
#include "HostFileText.h"

using namespace SimTest;

namespace {

// Checks how host descriptions turn into firewall state and back into text. Most tests wrap a
// fragment with filterWith, then either expect a refusal that names the faulty key or place, or
// load it and compare the rule's record byte by byte. The other two load a whole host: the rules
// file from the source tree, judged by the variety it offers, and kFirewallHost, read back through
// "show". The reference returned here points into the state passed in and lives no longer than it
// does.
const Sim::SimRule& onlyRule(const Sim::HostState& state) {
  return state.filters.at(0).firewall.ruleSets.at(0).rules.at(0);
}

// The fragment becomes the only rule of the only ruleset, "r", which is where onlyRule looks for
// it.
Sim::HostState withRule(const std::string& rule) {
  return Sim::loadHostDescription(
      nlohmann::json::parse(filterWith(R"("rulesets": [{"name": "r", "rules": [)" + rule + "]}]")));
}

TEST(FirewallHostFile, RefusesWhatItCannotRead) {
  struct Case {
    std::string text;
    const char* names;
  };
  // Several texts sit just past a limit: port 65536, prefix length 33, and names that leave no
  // byte for the ending zero, such as a 32-character tag for the record's 32-byte field. Others
  // read well piece by piece but not together, such as ports 90-80 or a range from an IPv4 to an
  // IPv6 address.
  const Case cases[] = {
      {filterWith(R"("rulesets": [{"name": ""}])"), "'name'"},
      {filterWith(R"("rulesets": [{"name": ")" + std::string(64, 'r') + R"("}])"), "'name'"},
      {filterWith(R"("rulesets": [{"name": "a"}, {"name": "a"}])"), "given twice"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"direction": "up"}]}])"), "'direction'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"action": "explode"}]}])"), "'action'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"action": "jumpto"}]}])"), "'action'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"from": "ip 10.0.0.300"}]}])"),
       "rules[0]: cannot read the address"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"to": "ip 10.0.0.0/33"}]}])"),
       "cannot read the address"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"toPort": "90-80"}]}])"), "'toPort'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"fromPort": "65536"}]}])"),
       "'fromPort'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"tag": ")" + std::string(32, 't') +
                  R"("}]}])"),
       "'tag'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"stats": {"evals": -1}}]}])"),
       "'evals'"},
      {filterWith(R"("rulesets": [{"name": "a", "rules": [{"dlb": {"address": "x"}}]}])"),
       "'address'"},
      {filterWith(R"("addrSets": [{"name": "s", "addresses": ["ip 1.2.3.4-::1"]}])"),
       "addresses[0]: cannot read the address"},
      {filterWith(R"("addrSets": [{"name": "s", "addresses": [{"valid": 1}]}])"), "'address'"},
      {filterWith(R"("addrSets": [{"name": "s", "stats": {"inPass": [1]}}])"), "'inPass'"},
      {filterWith(R"("addrSets": [{"name": ")" + std::string(36, 's') + R"("}])"), "'name'"},
      {filterWith(R"("addrSetStats": 1)"), "'addrSetStats'"},
      {R"({"clock": -1})", "'clock'"},
      {R"({"sharedAddrSets": [{"name": "s", "addresses": ["mac 00:11"]}]})",
       "cannot read the address"},
  };
  for (const Case& c : cases) {
    // Only a part of the message is compared, so its wording may change as long as the key or
    // place stays in it.
    EXPECT_NE(refusal(c.text).find(c.names), std::string::npos)
        << c.text << ": " << refusal(c.text);
  }
}

TEST(FirewallHostFile, RulesBecomeRecords) {
  // The record is copied out, because the state that withRule returns is gone at the end of this
  // statement.
  const Sim::RuleRecord tcp = onlyRule(withRule(R"({"id": 7, "at": -2, "direction": "out",
      "protocol": "tcp", "from": "not ip 10.1.2.3/16", "toPort": "80-90", "stateless": true,
      "action": "dnat ip 10.0.0.9", "natPort": "8080-8081", "pool": 4, "persist": 5,
      "log": true, "tag": "t"})"))
                                  .record;
  EXPECT_EQ(LE::get32(tcp.data(), 0), 7u);
  EXPECT_EQ(static_cast<int32_t>(LE::get32(tcp.data(), 4)), -2);
  EXPECT_EQ(tcp[236], 0x80 | 0x10 | 0x04 | 0x01) << "out, layer 3, protocol, source";
  EXPECT_EQ(tcp[237], 1) << "family from the addresses";
  EXPECT_EQ(tcp[239], 0x20) << "and marked derived";
  EXPECT_EQ(LE::get16(tcp.data(), 240), 6u);
  // Source: negated IPv4 network, the address masked.
  EXPECT_EQ(LE::get16(tcp.data(), 12), 5u);
  EXPECT_EQ(tcp[14], 1);
  EXPECT_EQ(std::vector<uint8_t>(tcp.begin() + 16, tcp.begin() + 21),
            (std::vector<uint8_t>{10, 1, 0, 0, 16}));
  // Destination ports: header (direction 2, range kind 2), then network order.
  EXPECT_EQ(LE::get16(tcp.data(), 130), 2 | (2 << 3));
  EXPECT_EQ(ByteOrder::BE::get16(tcp.data(), 132), 80u);
  EXPECT_EQ(ByteOrder::BE::get16(tcp.data(), 134), 90u);
  EXPECT_EQ(tcp[242], 1) << "stateless";
  // The action: id 8 with its NAT address, ports and pool, flags.
  EXPECT_EQ(tcp[234], 8);
  EXPECT_EQ(tcp[235], 1) << "log";
  // The action's data starts at 168, here with a 40-byte address record, so the NAT ports follow
  // at 208 and 210.
  EXPECT_EQ(LE::get16(tcp.data(), 168), 1u);
  EXPECT_EQ(ByteOrder::BE::get16(tcp.data(), 168 + 40), 8080u);
  EXPECT_EQ(ByteOrder::BE::get16(tcp.data(), 168 + 42), 8081u);
  // The pool number sits above the low two bits: 4 << 2 is 16, and with both low bits set the byte
  // is 19.
  EXPECT_EQ(tcp[168 + 44], (4 << 2) | 3);
  EXPECT_EQ(LE::get16(tcp.data(), 168 + 46), 5u);
  EXPECT_EQ(LE::getText(tcp.data(), 298, 32), "t");

  // A rule matched by ethertype uses the same bytes differently: 240 holds the ethertype in
  // network order instead of a protocol number in host order, and 168 holds the name to jump to
  // instead of a NAT address.
  const Sim::RuleRecord arp =
      onlyRule(withRule(R"({"ethertype": 2054, "action": "jumpto next"})")).record;
  EXPECT_EQ(LE::get32(arp.data(), 0), 1u) << "the default id is the position";
  EXPECT_EQ(arp[236], 0x40 | 0x04) << "in, layer 2, defined";
  EXPECT_EQ(ByteOrder::BE::get16(arp.data(), 240), 0x0806u);
  EXPECT_EQ(arp[234], 4);
  EXPECT_EQ(LE::getText(arp.data(), 168, 64), "next");
}

TEST(FirewallHostFile, TheShippedRulesHostLoads) {
  std::ifstream in(std::string(QREL_SOURCE_DIR) + "/sim/hosts/rules.json");
  ASSERT_TRUE(in) << "sim/hosts/rules.json";
  const Sim::HostState state = Sim::loadHostDescription(nlohmann::json::parse(in));
  const Sim::SimFirewall& fw = state.filters.at(0).firewall;
  ASSERT_EQ(fw.ruleSets.size(), 2u);
  // Indexed by the rule type's numeric value, so those values have to stay within 0 to 2.
  int types[3] = {};
  for (const Sim::SimRuleSet& set : fw.ruleSets) {
    for (const Sim::SimRule& rule : set.rules) {
      ++types[static_cast<int>(rule.type())];
      // The top two bits of this byte carry the direction: 0x80 out, 0x40 in.
      const uint8_t direction = rule.record[236] & 0xC0;
      // A persistence time other than zero is what marks a rule as load-balancing here.
      const bool balancing = rule.dlb.persistMinutes != 0;
      // Load-balancing DNAT rules go out, SNAT rules must; the rest come in.
      if (balancing || rule.type() == Sim::RuleType::Snat) {
        EXPECT_EQ(direction, 0x80) << rule.id();
      } else {
        EXPECT_EQ(direction, 0x40) << rule.id();
      }
    }
  }
  EXPECT_GT(types[0], 0);
  EXPECT_GT(types[1], 0);
  EXPECT_GT(types[2], 0);
  EXPECT_FALSE(state.sharedStore.addrSets.empty());
  // Each feature may come from a different filter; it is enough that the file shows it somewhere.
  bool shared = false, statsOff = false, emptySet = false;
  for (const Sim::SimFilter& f : state.filters) {
    shared |= f.firewall.sharedAddrSets;
    statsOff |= !f.firewall.addrSetStats;
    for (const Sim::SimAddrSet& set : f.firewall.addrSets) emptySet |= set.addresses.empty();
  }
  EXPECT_TRUE(shared && statsOff && emptySet);
}

TEST(FirewallHostFile, ShowTellsTheState) {
  Sim::SimHost host;
  host.load(nlohmann::json::parse(kFirewallHost));
  // A set is created before "show", so the output has to come from the running state and not from
  // the text that was loaded. The new set lands behind "shared-a", at index 1.
  send(host, 12, Body(68).name(0, 36, "made"), kSharedPort);
  std::string out;
  ASSERT_EQ(host.control({"show"}, out), 0) << out;
  const nlohmann::json shown = nlohmann::json::parse(out);
  EXPECT_EQ(shown["clock"], 5000);
  EXPECT_EQ(shown["sharedAddrSets"][1]["name"], "made");
  const nlohmann::json& fw = shown["firewalls"][0];
  // The name is made up from the VM's world id 7, the vNIC's index 1 and the agent a1.
  EXPECT_EQ(fw["filter"], "nic-7-eth1-a1.2");
  EXPECT_EQ(fw["root"]["layer3"], "rs1");
  EXPECT_EQ(fw["rulesets"][0]["rules"][1]["action"], "dnat");
  EXPECT_EQ(fw["rulesets"][0]["rules"][1]["direction"], "out");
  EXPECT_EQ(fw["addrSets"][0]["addresses"][1]["address"], "ip 2001:db8::1-2001:db8::9");
  EXPECT_EQ(fw["addrSets"][0]["stats"]["match"], 21);
  EXPECT_EQ(shown["firewalls"][1]["sharedAddrSets"], true);
}

}  // namespace
