// The firewall state of a host description: per filter
//
//   "rulesets": [{"name": "web", "jumpTo": "", "rules": [<rule>, ...]}],
//   "root": {"layer3": "web", "layer2": ""},
//   "addrSets": [{"name": "servers", "addresses": ["ip 10.0.0.1",
//                  {"address": "ip 10.0.0.2", "valid": 1, "stats": <address stats>}],
//                 "stats": <set stats>}],
//   "sharedAddrSets": true, "addrSetStats": false
//
// and on the host "sharedAddrSets": [<set>, ...] (the shared store) and
// "clock" (the module's time in seconds) and "kernelLogLevels" ({"dp": 0, "cp": 0}).
// Rules: RuleDescription.h; the other per-filter settings: SettingsHostFile.h.
#include <stdexcept>

#include "AddressText.h"
#include "HostFields.h"
#include "HostState.h"
#include "RuleDescription.h"
#include "SettingsHostFile.h"

namespace Sim {

namespace {

using HostFields::field;

// A missing key leaves t as it was, which is zero for the fresh records the loaders here pass. A
// present key must hold exactly two integers, so [12, 3400] gives 12 packets and 3400 bytes.
void readTraffic(const nlohmann::json& stats, const char* key, SimTraffic& t,
                 const std::string& where) {
  if (!stats.contains(key)) return;
  const nlohmann::json& pair = stats.at(key);
  if (!pair.is_array() || pair.size() != 2)
    HostFields::refuse(where, key, "must be [packets, bytes]");
  t.packets = HostFields::integer<uint64_t>(pair[0], where, key);
  t.bytes = HostFields::integer<uint64_t>(pair[1], where, key);
}

// Returns a reference into obj or to the fallback, which has to be static because a reference to a
// local would dangle. Callers can then read optional keys with defaults without testing for the
// parent.
const nlohmann::json& objectOrEmpty(const nlohmann::json& obj, const char* key) {
  static const nlohmann::json empty = nlohmann::json::object();
  return obj.is_object() && obj.contains(key) ? obj.at(key) : empty;
}

// Accepts both forms of a member. The text form gives just the record, with valid and the counters
// left at zero; the object form must have an address. dumpAddrSets writes the object form, so a
// short entry comes back as a long one.
SimAddress loadAddress(const nlohmann::json& j, const std::string& where) {
  SimAddress a;
  if (j.is_string()) {
    a.record = addressFromText(j.get<std::string>(), where);
    return a;
  }
  if (!j.is_object() || !j.contains("address"))
    throw std::runtime_error(where + ": an address is a text or an object with 'address'");
  a.record = addressFromText(field<std::string>(j, "address", "", where), where);
  a.valid = field<uint8_t>(j, "valid", 0, where);
  const nlohmann::json& stats = objectOrEmpty(j, "stats");
  const std::string sw = where + ".stats";
  readTraffic(stats, "inDrop", a.inDrop, sw);
  readTraffic(stats, "inPass", a.inPass, sw);
  readTraffic(stats, "outDrop", a.outDrop, sw);
  readTraffic(stats, "outPass", a.outPass, sw);
  a.tcpCurrent = field<uint32_t>(stats, "tcpCurrent", 0, sw);
  a.tcpHighWater = field<uint32_t>(stats, "tcpHighWater", 0, sw);
  a.uptime = field<uint64_t>(stats, "uptime", 0, sw);
  return a;
}

// The width leaves room for a closing NUL, hence the strict bound: width 36 accepts 35 characters
// and refuses 36.
std::string checkedName(const nlohmann::json& j, size_t width, const std::string& where) {
  const std::string name = field<std::string>(j, "name", "", where);
  if (name.empty() || name.size() >= width)
    HostFields::refuse(where, "name",
                       "must have 1 to " + std::to_string(width - 1) + " characters");
  return name;
}

// The position in this table is the number kept in SimAddrSet::statsState, so the order must not
// change.
const char* const kStatsStates[] = {"unset", "enabled", "disabled"};

// Gives the index of the text in kStatsStates: "disabled" becomes 2. The match is exact.
uint32_t statsStateOf(const std::string& text, const std::string& where) {
  for (uint32_t i = 0; i < 3; ++i) {
    if (text == kStatsStates[i]) return i;
  }
  HostFields::refuse(where, "statsState", "must be unset, enabled or disabled");
}

// Serves both the sets of a filter and those of the shared store. The path in where prefixes the
// messages, as in sharedAddrSets[0].addresses[2].
std::vector<SimAddrSet> loadAddrSets(const nlohmann::json& list, const std::string& where) {
  std::vector<SimAddrSet> sets;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string sw = where + "[" + std::to_string(i) + "]";
    SimAddrSet set;
    set.name = checkedName(list[i], 36, sw);
    const nlohmann::json& addresses = HostFields::array(list[i], "addresses", sw);
    for (size_t a = 0; a < addresses.size(); ++a)
      set.addresses.push_back(
          loadAddress(addresses[a], sw + ".addresses[" + std::to_string(a) + "]"));
    const nlohmann::json& stats = objectOrEmpty(list[i], "stats");
    const std::string tw = sw + ".stats";
    readTraffic(stats, "inDrop", set.stats.inDrop, tw);
    readTraffic(stats, "inPass", set.stats.inPass, tw);
    readTraffic(stats, "outDrop", set.stats.outDrop, tw);
    readTraffic(stats, "outPass", set.stats.outPass, tw);
    set.stats.match = field<uint64_t>(stats, "match", 0, tw);
    set.stats.noMatch = field<uint64_t>(stats, "noMatch", 0, tw);
    set.stats.uptime = field<uint64_t>(stats, "uptime", 0, tw);
    set.statsState = statsStateOf(field<std::string>(list[i], "statsState", "unset", sw), sw);
    sets.push_back(std::move(set));
  }
  return sets;
}

nlohmann::json traffic(const SimTraffic& t) {
  return nlohmann::json::array({t.packets, t.bytes});
}

// Writes the sets in the shape loadAddrSets reads, with kind added: it is worked out from the
// members and is not read back.
nlohmann::json dumpAddrSets(const std::vector<SimAddrSet>& sets) {
  nlohmann::json out = nlohmann::json::array();
  for (const SimAddrSet& set : sets) {
    nlohmann::json addresses = nlohmann::json::array();
    for (const SimAddress& a : set.addresses) {
      addresses.push_back({{"address", addressToText(a.record)},
                           {"valid", a.valid},
                           {"stats",
                            {{"inDrop", traffic(a.inDrop)},
                             {"inPass", traffic(a.inPass)},
                             {"outDrop", traffic(a.outDrop)},
                             {"outPass", traffic(a.outPass)},
                             {"tcpCurrent", a.tcpCurrent},
                             {"tcpHighWater", a.tcpHighWater},
                             {"uptime", a.uptime}}}});
    }
    const SimAddrSetStats& s = set.stats;
    // A state outside the table is printed as unset, so that 7, say, does not index past
    // kStatsStates.
    out.push_back({{"name", set.name},
                   {"kind", set.kind()},
                   {"statsState", kStatsStates[set.statsState < 3 ? set.statsState : 0]},
                   {"addresses", addresses},
                   {"stats",
                    {{"inDrop", traffic(s.inDrop)},
                     {"inPass", traffic(s.inPass)},
                     {"outDrop", traffic(s.outDrop)},
                     {"outPass", traffic(s.outPass)},
                     {"match", s.match},
                     {"noMatch", s.noMatch},
                     {"uptime", s.uptime}}}});
  }
  return out;
}

}  // namespace

SimFirewall loadFirewall(const nlohmann::json& jf, uint32_t clock, const std::string& where) {
  SimFirewall fw;
  const nlohmann::json& sets = HostFields::array(jf, "rulesets", where);
  for (size_t i = 0; i < sets.size(); ++i) {
    const std::string sw = where + ".rulesets[" + std::to_string(i) + "]";
    SimRuleSet set;
    set.name = checkedName(sets[i], 64, sw);
    set.jumpTarget = field<std::string>(sets[i], "jumpTo", "", sw);
    // Unlike the ruleset's own name, the jump target may be empty; the upper limit is the same, 63
    // characters.
    if (set.jumpTarget.size() >= 64) HostFields::refuse(sw, "jumpTo", "is too long");
    // Runs before the push, so the search sees only earlier rulesets. Names must differ because
    // findRuleSet returns the first match and could not reach a second one.
    if (fw.findRuleSet(set.name)) HostFields::refuse(sw, "name", "is given twice");
    const nlohmann::json& rules = HostFields::array(sets[i], "rules", sw);
    // The number passed counts from 1: the rule at index 0 gets 1, though its path in messages
    // says rules[0].
    for (size_t r = 0; r < rules.size(); ++r)
      set.rules.push_back(ruleFromDescription(rules[r], static_cast<uint32_t>(r + 1), clock,
                                              sw + ".rules[" + std::to_string(r) + "]"));
    fw.ruleSets.push_back(std::move(set));
  }
  // Without a root both names stay empty, as SimFirewall::empty expects of an unused firewall.
  const nlohmann::json& root = objectOrEmpty(jf, "root");
  fw.rootLayer3 = field<std::string>(root, "layer3", "", where + ".root");
  fw.rootLayer2 = field<std::string>(root, "layer2", "", where + ".root");
  fw.addrSets = loadAddrSets(HostFields::array(jf, "addrSets", where), where + ".addrSets");
  fw.sharedAddrSets = field<bool>(jf, "sharedAddrSets", false, where);
  // Defaults to true, unlike the flag above, to match a new SimFirewall. With false, empty() would
  // report content for a filter that describes none.
  fw.addrSetStats = field<bool>(jf, "addrSetStats", true, where);
  fw.settings = loadFilterSettings(jf, where);
  return fw;
}

// Loads the host-wide part. A missing clock keeps the value already in state, whereas the shared
// address sets and the log levels are replaced, a level by 0 when it is not given.
void loadFirewallDescription(const nlohmann::json& doc, HostState& state) {
  state.clock = field<uint32_t>(doc, "clock", state.clock, "host");
  state.sharedStore.addrSets =
      loadAddrSets(HostFields::array(doc, "sharedAddrSets", "host"), "sharedAddrSets");
  const nlohmann::json& levels = objectOrEmpty(doc, "kernelLogLevels");
  state.kernelLogLevels = {field<uint32_t>(levels, "dp", 0, "kernelLogLevels"),
                           field<uint32_t>(levels, "cp", 0, "kernelLogLevels")};
  // Both ends of the range are allowed: 15 passes and 16 is refused. The levels are already stored
  // in state when this check runs.
  for (uint32_t level : state.kernelLogLevels) {
    if (level > 15) HostFields::refuse("host", "kernelLogLevels", "levels go from 0 to 15");
  }
}

// The counterpart of loadFirewall, with the same keys. The nested braces become JSON objects
// because each inner list is a pair that starts with a text.
nlohmann::json dumpFirewall(const SimFirewall& fw) {
  nlohmann::json sets = nlohmann::json::array();
  for (const SimRuleSet& set : fw.ruleSets) {
    nlohmann::json rules = nlohmann::json::array();
    for (const SimRule& rule : set.rules) rules.push_back(describeRule(rule));
    sets.push_back({{"name", set.name}, {"jumpTo", set.jumpTarget}, {"rules", rules}});
  }
  nlohmann::json j = {{"rulesets", sets},
                      {"root", {{"layer3", fw.rootLayer3}, {"layer2", fw.rootLayer2}}},
                      {"addrSets", dumpAddrSets(fw.addrSets)},
                      {"sharedAddrSets", fw.sharedAddrSets},
                      {"addrSetStats", fw.addrSetStats}};
  dumpFilterSettings(fw.settings, j);
  return j;
}

// Adds the firewall keys to doc in place. The firewalls go into one flat list, so each entry
// carries the name of its filter.
void dumpFirewallState(const HostState& state, nlohmann::json& doc) {
  doc["clock"] = state.clock;
  doc["sharedAddrSets"] = dumpAddrSets(state.sharedStore.addrSets);
  doc["kernelLogLevels"] = {{"dp", state.kernelLogLevels[0]}, {"cp", state.kernelLogLevels[1]}};
  nlohmann::json firewalls = nlohmann::json::array();
  for (const SimFilter& f : state.filters) {
    // Only firewalls that differ from a new one are listed. Flags count too: a filter without
    // rulesets or sets but with addrSetStats false is still written.
    if (f.firewall.empty()) continue;
    nlohmann::json j = dumpFirewall(f.firewall);
    j["filter"] = f.name;
    firewalls.push_back(j);
  }
  doc["firewalls"] = firewalls;
}

}  // namespace Sim
