// The rules of a ruleset of one rule type, their statistics and their
// load-balancing state (opcodes 9, 10, 11): paged from a start, or by ids.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FirewallOpcodes.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

// Offsets in the command body: the 64-byte name, then the count, the start, the flags and the rule
// type. The number returned and the id slots follow, and the entries come behind the last slot.
constexpr size_t kName = 64, kCount = 64, kStart = 68, kFlags = 72, kType = 74;
constexpr size_t kReturned = 76, kIds = 80;
constexpr uint16_t kPaged = 1;
// Bytes per entry: a whole rule record, five 8-byte counters, and the load-balancing state with
// its padding.
constexpr uint32_t kRuleEntry = 330, kStatEntry = 40, kDlbEntry = 56;

using EntryWriter = void (*)(SimHost&, const SimRule&, uint8_t*);

void writeRule(SimHost&, const SimRule& rule, uint8_t* entry) {
  std::memcpy(entry, rule.record.data(), rule.record.size());
}

void writeStats(SimHost&, const SimRule& rule, uint8_t* entry) {
  for (size_t i = 0; i < rule.stats.size(); ++i) LE::put64(entry, 8 * i, rule.stats[i]);
}

void writeDlb(SimHost& host, const SimRule& rule, uint8_t* entry) {
  // The body still holds what the caller sent. Clearing first makes the gaps at 14 and 18 and the
  // tail behind the address read as zero.
  std::memset(entry, 0, kDlbEntry);
  LE::put32(entry, 0, rule.dlb.flows);
  // The current time stands next to the last use, both on the host's clock, so the reader can work
  // out the idle time.
  LE::put32(entry, 4, host.state().clock);
  LE::put32(entry, 8, rule.dlb.lastUsed);
  LE::put16(entry, 12, rule.dlb.persistMinutes);
  LE::put16(entry, 16, rule.dlb.family);
  std::memcpy(entry + 20, rule.dlb.address.data(), rule.dlb.address.size());
}

// The ids asked for: the rising ids at the front of the slots (the zero
// slots that pad them end the list).
std::vector<uint32_t> idsAsked(const uint8_t* body, uint32_t count) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = LE::get32(body, kIds + 4 * size_t{i});
    // Slots 3, 7, 9, 0 ask for 3, 7 and 9; a repeated id ends the list as well. The first slot is
    // taken whatever it holds, so a leading 0 asks for id 0.
    if (!ids.empty() && id <= ids.back()) break;
    ids.push_back(id);
  }
  return ids;
}

// Serves all three opcodes, which differ only in entry size and writer. Rules come out in ruleset
// order, whatever way they were chosen, and ids that match nothing are passed over without an
// error.
void answerRules(SimHost& host, LibraryCommand& cmd, SimFirewall& fw, uint32_t entrySize,
                 EntryWriter write) {
  uint8_t* body = cmd.body();
  const uint32_t type = body[kType] & 3u;
  // Two bits can hold 3, but the rule types end at 2.
  if (type > 2) return cmd.setStatus(kStatusInvalidArgument);
  SimRuleSet* set = fw.findRuleSet(nameAt(cmd, 0, kName));
  if (set == nullptr) return cmd.setStatus(kStatusNoRuleSet);
  const uint32_t count = LE::get32(body, kCount);
  const bool paged = (LE::get16(body, kFlags) & kPaged) != 0;
  const uint32_t start = paged ? LE::get32(body, kStart) : 0;
  const std::vector<uint32_t> ids = paged ? std::vector<uint32_t>{} : idsAsked(body, count);

  std::vector<const SimRule*> chosen;
  uint32_t index = 0;
  // The index moves only for rules of the wanted type, so a start of 2 skips the first two of that
  // type, not the first two of the ruleset.
  for (const SimRule& rule : set->rules) {
    if (static_cast<uint32_t>(rule.type()) != type) continue;
    const bool wanted =
        paged ? index++ >= start : std::find(ids.begin(), ids.end(), rule.id()) != ids.end();
    // The count bounds the answer in both modes and so keeps the writes below inside the slots and
    // entries laid out for it.
    if (wanted && chosen.size() < count) chosen.push_back(&rule);
  }
  // Placed by the count asked for, not by the number found: with a count of 4 the entries start at
  // 80 + 16 = 96 even if two rules match, and the second rule record is at 426.
  uint8_t* entries = body + kIds + 4 * size_t{count};
  for (size_t i = 0; i < chosen.size(); ++i) {
    LE::put32(body, kIds + 4 * i, chosen[i]->id());
    write(host, *chosen[i], entries + size_t{entrySize} * i);
  }
  LE::put32(body, kReturned, answeredCount(cmd, static_cast<uint32_t>(chosen.size())));
}

}  // namespace

void registerRuleQueryOpcodes(SimHost& host) {
  // Each rule needs an id slot and an entry, hence the 4 + size: three rule records take 80 + 3 *
  // 334 = 1082 bytes.
  addFirewallOpcode(host, 9, {kIds, 4 + kRuleEntry, kCount},
                    [](SimHost& h, LibraryCommand& c, SimFirewall& fw) {
                      answerRules(h, c, fw, kRuleEntry, writeRule);
                    });
  addFirewallOpcode(host, 10, {kIds, 4 + kStatEntry, kCount},
                    [](SimHost& h, LibraryCommand& c, SimFirewall& fw) {
                      answerRules(h, c, fw, kStatEntry, writeStats);
                    });
  addFirewallOpcode(host, 11, {kIds, 4 + kDlbEntry, kCount},
                    [](SimHost& h, LibraryCommand& c, SimFirewall& fw) {
                      answerRules(h, c, fw, kDlbEntry, writeDlb);
                    });
}

}  // namespace Sim
