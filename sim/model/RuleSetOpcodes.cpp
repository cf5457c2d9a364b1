// Rulesets of a filter (opcodes 1-4, 6-8, 29, 41-44): listing, creating,
// emptying and destroying them, their jump targets and the root names.
// Opcode 3 with an empty name sets the roots from its jump rules.
#include <cstring>

#include "FirewallOpcodes.h"
#include "FirewallRecords.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;
using namespace FirewallRecord;

// Both the width of a ruleset name and the offset of whatever follows a name at the start of the
// body.
constexpr size_t kName = 64;
// Create: name, rule count, transaction state and id, rules.
constexpr size_t kCreateName = 64, kCreateCount = 128, kCreateState = 132, kCreateId = 136;
// The count at 152 belongs to the answer; the one at 128 is what the caller sends.
constexpr size_t kCreateRuleCount = 152, kCreateRules = 160;
constexpr uint8_t kStateDone = 1;

void getRuleSetCount(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  LE::put32(cmd.body(), 0, answeredCount(cmd, static_cast<uint32_t>(fw.ruleSets.size())));
}

// Pages through the names: count at 0, start at 4, number returned at 8, names from 12. With three
// rulesets, count 2 and start 1, the second name goes to 12 and the third to 76. A start past the
// end answers zero names.
void getRuleSetList(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const uint32_t count = LE::get32(body, 0);
  const uint32_t start = LE::get32(body, 4);
  uint32_t n = 0;
  for (size_t i = start; i < fw.ruleSets.size() && n < count; ++i, ++n)
    putAnsweredName(cmd, body + 12 + size_t{kName} * n, kName, fw.ruleSets[i].name);
  LE::put32(body, 8, answeredCount(cmd, n));
}

// The roots are the targets of the jump rules: a layer 3 rule names the
// layer 3 root, any other the layer 2 root.
void setRoots(const uint8_t* rules, uint32_t n, SimFirewall& fw) {
  // Both roots go first, so a layer with no jump rule in the list ends up without a root.
  fw.rootLayer3.clear();
  fw.rootLayer2.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* rule = rules + size_t{kRuleRecordSize} * i;
    // Rules with other actions are ignored. If several jump rules share a layer, the last one sets
    // its root.
    if (rule[kRuleAction + kActionId] != kActionJumpto) continue;
    const std::string target = LE::getText(rule, kRuleAction + kActionTarget, kActionTargetWidth);
    (rule[kRuleFlags] & kLayer3 ? fw.rootLayer3 : fw.rootLayer2) = target;
  }
}

// Creates the named ruleset or replaces the rules of an existing one; nothing is appended. An
// existing ruleset keeps its place in the list and its jump target.
void createRuleSet(SimHost& host, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const std::string name = nameAt(cmd, kCreateName, kName);
  const uint32_t n = LE::get32(body, kCreateCount);
  const uint8_t* rules = body + kCreateRules;
  if (name.empty()) {
    setRoots(rules, n, fw);
  } else {
    SimRuleSet* set = fw.findRuleSet(name);
    if (set == nullptr) {
      // Growing the vector can move its elements, so the pointer is taken only after the push.
      fw.ruleSets.push_back(SimRuleSet{name, "", {}});
      set = &fw.ruleSets.back();
    }
    set->rules.clear();
    for (uint32_t i = 0; i < n; ++i) {
      // Only the record comes from the caller. Statistics and load-balancing state begin as in a
      // fresh SimRule, so replacing a ruleset drops what its old rules had counted.
      SimRule rule;
      std::memcpy(rule.record.data(), rules + size_t{kRuleRecordSize} * i, kRuleRecordSize);
      set->rules.push_back(rule);
    }
  }
  // Answered for both forms. The rule count repeats the number of rules sent, also when they only
  // served to set the roots.
  LE::put8(body, kCreateState, kStateDone);
  LE::put32(body, kCreateId, nextTransactionId(host));
  LE::put32(body, kCreateRuleCount, n);
}

// Layer 3 comes first, layer 2 64 bytes behind it.
void getRootRuleSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  putAnsweredName(cmd, cmd.body(), kName, fw.rootLayer3);
  putAnsweredName(cmd, cmd.body() + kName, kName, fw.rootLayer2);
}

// Runs `change` on the named ruleset; an unknown one answers "no ruleset".
template <typename Change>
void onRuleSet(LibraryCommand& cmd, SimFirewall& fw, Change change) {
  SimRuleSet* set = fw.findRuleSet(nameAt(cmd, 0, kName));
  // The change does not run in this case, so the ruleset list stays as it was.
  if (set == nullptr) return cmd.setStatus(kStatusNoRuleSet);
  change(*set);
}

void clearRuleSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  onRuleSet(cmd, fw, [](SimRuleSet& set) { set.rules.clear(); });
}

// Searches by itself because erase needs an iterator, not the pointer findRuleSet gives. Roots and
// jump targets that name the ruleset are left alone.
void destroyRuleSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const std::string name = nameAt(cmd, 0, kName);
  for (auto it = fw.ruleSets.begin(); it != fw.ruleSets.end(); ++it) {
    if (it->name == name) {
      // The erase invalidates the iterator, so the loop must not go on.
      fw.ruleSets.erase(it);
      return;
    }
  }
  cmd.setStatus(kStatusNoRuleSet);
}

// The type is checked before the name, so a bad type is reported even for an unknown ruleset. The
// type byte follows the name, and the count is answered at 68.
void getRuleCountOfRuleSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const uint32_t type = cmd.body()[kName] & 3u;
  if (type > 2) return cmd.setStatus(kStatusInvalidArgument);
  onRuleSet(cmd, fw, [&](SimRuleSet& set) {
    uint32_t n = 0;
    for (const SimRule& rule : set.rules) n += static_cast<uint32_t>(rule.type()) == type;
    LE::put32(cmd.body(), 68, answeredCount(cmd, n));
  });
}

// Forgets only the root names; the rulesets stay. Destroying all rulesets is the reverse and
// leaves the root names.
void clearRootRuleSet(SimHost&, LibraryCommand&, SimFirewall& fw) {
  fw.rootLayer3.clear();
  fw.rootLayer2.clear();
}

void destroyAllRuleSets(SimHost&, LibraryCommand&, SimFirewall& fw) {
  fw.ruleSets.clear();
}

// The ruleset is named at 0 and its target at 64. The target is stored as a name, without looking
// up whether such a ruleset exists.
void setRuleSetJump(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const std::string target = nameAt(cmd, kName, kName);
  onRuleSet(cmd, fw, [&](SimRuleSet& set) { set.jumpTarget = target; });
}

void getRuleSetJump(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  onRuleSet(cmd, fw, [&](SimRuleSet& set) {
    // The answer goes into the second name field, where setRuleSetJump takes its target from.
    putAnsweredName(cmd, cmd.body() + kName, kName, set.jumpTarget);
  });
}

void clearRuleSetJump(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  onRuleSet(cmd, fw, [](SimRuleSet& set) { set.jumpTarget.clear(); });
}

}  // namespace

void registerRuleSetOpcodes(SimHost& host) {
  addFirewallOpcode(host, 1, {4}, getRuleSetCount);
  addFirewallOpcode(host, 2, {12, 64, 0}, getRuleSetList);
  // The body grows with the rules sent: two of them need 160 + 2 * 330 = 820 bytes.
  addFirewallOpcode(host, 3, {kCreateRules, kRuleRecordSize, kCreateCount}, createRuleSet);
  addFirewallOpcode(host, 4, {132}, getRootRuleSet);
  addFirewallOpcode(host, 6, {72}, clearRuleSet);
  addFirewallOpcode(host, 7, {64}, destroyRuleSet);
  addFirewallOpcode(host, 8, {72}, getRuleCountOfRuleSet);
  addFirewallOpcode(host, 29, {4}, clearRootRuleSet);
  addFirewallOpcode(host, 41, {4}, destroyAllRuleSets);
  addFirewallOpcode(host, 42, {128}, setRuleSetJump);
  addFirewallOpcode(host, 43, {128}, getRuleSetJump);
  addFirewallOpcode(host, 44, {64}, clearRuleSetJump);
}

}  // namespace Sim
