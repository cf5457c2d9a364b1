// Address sets of a filter or of the shared store (opcodes 12-20, 39, 45,
// 46): creating, emptying and destroying them, their addresses with valid
// counts and statistics, and the statistics of each set.  A set's kind is
// its members'; a clear flag zeroes the statistics it reported.
#include <cstring>

#include "FirewallOpcodes.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

// Also the offset of the first field after the name, which is where getAddrSetSize writes its
// answer.
constexpr size_t kName = 36;
constexpr size_t kCreateCount = 36, kCreateState = 40, kCreateId = 44, kCreateRecords = 68;
constexpr uint8_t kStateDone = 1;
// Paged address queries: count, start, returned (or the clear flag).
constexpr size_t kAddrCount = 40, kAddrStart = 44, kAddrReturned = 48, kAddrEntries = 52;
// The statistics query has its clear flag at 48, where the other two address queries answer their
// count, so its count and entries sit 4 bytes further on.
constexpr size_t kStatClear = 48, kStatReturned = 52, kStatEntries = 56;
// Queries over the sets: type, count, start (or clear), returned, entries.
constexpr size_t kSetsCount = 4, kSetsThird = 8, kSetsReturned = 12, kSetsEntries = 16;
// A valid entry is the 40-byte record plus one byte, and a statistics entry ends with a 64-bit
// field at 72, hence 80.
constexpr uint32_t kAddressEntry = 40, kValidEntry = 41, kAddressStatEntry = 80;
constexpr uint32_t kSetStatEntry = 124;

// Packets and bytes take separate offsets because the records put all four packet counters first
// and the four byte counters after them.
void putTraffic(uint8_t* p, size_t packetsAt, size_t bytesAt, const SimTraffic& t) {
  LE::put64(p, packetsAt, t.packets);
  LE::put64(p, bytesAt, t.bytes);
}

// The sets of a kind, all of them for kind 0.
std::vector<SimAddrSet*> setsOfKind(SimFirewall& fw, uint32_t kind) {
  // The pointers lead into fw.addrSets, so they must be used before a set is added or removed.
  std::vector<SimAddrSet*> sets;
  for (SimAddrSet& set : fw.addrSets) {
    if (kind == 0 || set.kind() == kind) sets.push_back(&set);
  }
  return sets;
}

// Runs `use` on the set named at the start of the body. When there is no such set, only the status
// is set and `use` does not run, so callers need no check of their own.
template <typename Use>
void onAddrSet(LibraryCommand& cmd, SimFirewall& fw, Use use) {
  SimAddrSet* set = fw.findAddrSet(nameAt(cmd, 0, kName));
  if (set == nullptr) return cmd.setStatus(kStatusNoAddrSet);
  use(*set);
}

void createAddrSet(SimHost& host, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const std::string name = nameAt(cmd, 0, kName);
  // Refused before the lookup, so a nameless create changes nothing.
  if (name.empty()) return cmd.setStatus(kStatusInvalidArgument);
  SimAddrSet* set = fw.findAddrSet(name);
  // An existing set is reused rather than refused: it keeps its place in the list and its own
  // statistics, and only its members are replaced.
  if (set == nullptr) {
    fw.addrSets.push_back(SimAddrSet{name, {}, {}});
    // Taken after the push, since adding an element may move the others.
    set = &fw.addrSets.back();
  }
  // A create replaces the members; their statistics start afresh.
  set->addresses.clear();
  const uint32_t n = LE::get32(body, kCreateCount);
  for (uint32_t i = 0; i < n; ++i) {
    SimAddress a;
    // Entry i starts at 68 + 40 * i, so the third address is read from 148. Only the record comes
    // from the request; the counters keep the defaults of a new SimAddress.
    std::memcpy(a.record.data(), body + kCreateRecords + size_t{kAddressEntry} * i, kAddressEntry);
    set->addresses.push_back(a);
  }
  // Bits 0-1 answer the transaction's state; the other flag bits stay.
  body[kCreateState] = static_cast<uint8_t>((body[kCreateState] & ~3u) | kStateDone);
  LE::put32(body, kCreateId, nextTransactionId(host));
}

void destroyAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const std::string name = nameAt(cmd, 0, kName);
  for (auto it = fw.addrSets.begin(); it != fw.addrSets.end(); ++it) {
    if (it->name == name) {
      // The erase invalidates the iterator, so the function has to return here instead of going on
      // with the loop.
      fw.addrSets.erase(it);
      return;
    }
  }
  cmd.setStatus(kStatusNoAddrSet);
}

void getAddrSetSize(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  onAddrSet(cmd, fw, [&](SimAddrSet& set) {
    LE::put32(cmd.body(), kName, answeredCount(cmd, static_cast<uint32_t>(set.addresses.size())));
  });
}

// The addresses from the body's start, at most its count; `write` fills
// entry i from address a and `returnedAt` takes how many were written.
template <typename Write>
void pageAddresses(LibraryCommand& cmd, SimFirewall& fw, size_t returnedAt, Write write) {
  onAddrSet(cmd, fw, [&](SimAddrSet& set) {
    uint8_t* body = cmd.body();
    const uint32_t count = LE::get32(body, kAddrCount);
    const uint32_t start = LE::get32(body, kAddrStart);
    uint32_t n = 0;
    // A start at or past the end writes no entries and answers 0 without an error. With 5
    // addresses, start 3 and count 10, positions 3 and 4 become entries 0 and 1, and the answer is
    // 2.
    for (size_t i = start; i < set.addresses.size() && n < count; ++i, ++n)
      write(n, set.addresses[i]);
    LE::put32(body, returnedAt, answeredCount(cmd, n));
  });
}

void getAddressOfAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* entries = cmd.body() + kAddrEntries;
  // Here i counts from the start of the page, not of the set, so the first address returned lands
  // in entry 0 whatever the start was.
  pageAddresses(cmd, fw, kAddrReturned, [&](uint32_t i, SimAddress& a) {
    std::memcpy(entries + size_t{kAddressEntry} * i, a.record.data(), kAddressEntry);
  });
}

void getAddrValidOfAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* entries = cmd.body() + kAddrEntries;
  pageAddresses(cmd, fw, kAddrReturned, [&](uint32_t i, SimAddress& a) {
    uint8_t* entry = entries + size_t{kValidEntry} * i;
    std::memcpy(entry, a.record.data(), kAddressEntry);
    entry[kAddressEntry] = a.valid;
  });
}

void getAddressStatOfAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* entries = cmd.body() + kStatEntries;
  // Read before paging begins and captured by value, so one answer applies it to the whole page.
  const bool clear = LE::get32(cmd.body(), kStatClear) != 0;
  pageAddresses(cmd, fw, kStatReturned, [&](uint32_t i, SimAddress& a) {
    uint8_t* e = entries + size_t{kAddressStatEntry} * i;
    // Offsets 0, 8, 16 and 24 hold the packets, 32, 40, 48 and 56 the bytes, both in the order
    // in/drop, in/pass, out/drop, out/pass.
    putTraffic(e, 0, 32, a.inDrop);
    putTraffic(e, 8, 40, a.inPass);
    putTraffic(e, 16, 48, a.outDrop);
    putTraffic(e, 24, 56, a.outPass);
    LE::put32(e, 64, a.tcpCurrent);
    LE::put32(e, 68, a.tcpHighWater);
    LE::put64(e, 72, a.uptime);
    // The entry is complete by now, so the caller gets the old values. Addresses outside the page
    // are not visited and keep theirs.
    if (!clear) return;
    a.inDrop = a.inPass = a.outDrop = a.outPass = SimTraffic{};
    a.tcpCurrent = a.tcpHighWater = 0;
    a.uptime = 0;
  });
}

void getAddrSetCount(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  // Only the low four bits of the first byte select the kind; 0 counts the sets of all kinds.
  const uint32_t kind = cmd.body()[0] & 0xFu;
  LE::put32(cmd.body(), 4, answeredCount(cmd, static_cast<uint32_t>(setsOfKind(fw, kind).size())));
}

void getAddrSetList(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const std::vector<SimAddrSet*> sets = setsOfKind(fw, body[0] & 0xFu);
  const uint32_t count = LE::get32(body, kSetsCount);
  // The start is a position among the sets of the chosen kind, not in the whole store. With sets
  // of kinds 1, 2, 1, asking for kind 1 from start 1 returns the third set.
  const uint32_t start = LE::get32(body, kSetsThird);
  uint32_t n = 0;
  for (size_t i = start; i < sets.size() && n < count; ++i, ++n)
    putAnsweredName(cmd, body + kSetsEntries + size_t{kName} * n, kName, sets[i]->name);
  LE::put32(body, kSetsReturned, answeredCount(cmd, n));
}

// The record as the front end's printer reads it: in/drop at 36, in/pass
// at 44, out/drop at 52, out/pass at 60, each one's bytes 32 further on.
void putSetStats(LibraryCommand& cmd, uint8_t* e, const SimAddrSet& set) {
  putAnsweredName(cmd, e, kName, set.name);
  putTraffic(e, 36, 68, set.stats.inDrop);
  putTraffic(e, 44, 76, set.stats.inPass);
  putTraffic(e, 52, 84, set.stats.outDrop);
  putTraffic(e, 60, 92, set.stats.outPass);
  LE::put64(e, 100, set.stats.match);
  LE::put64(e, 108, set.stats.noMatch);
  // The last field ends at 116 + 8 = 124, which is kSetStatEntry; a field added here must raise
  // that constant too.
  LE::put64(e, 116, set.stats.uptime);
}

void getAddrSetStatList(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const uint32_t count = LE::get32(body, kSetsCount);
  // The word that is the start in getAddrSetList is the clear flag here, so this query begins at
  // the first matching set each time.
  const bool clear = LE::get32(body, kSetsThird) != 0;
  uint32_t n = 0;
  // With set statistics switched off, the answer is a count of 0, not an error status.
  if (fw.addrSetStats) {
    for (SimAddrSet* set : setsOfKind(fw, body[0] & 0xFu)) {
      // Tested before the entry is written, so sets beyond the requested count are neither
      // reported nor cleared.
      if (n == count) break;
      putSetStats(cmd, body + kSetsEntries + size_t{kSetStatEntry} * n++, *set);
      if (clear) set->stats = SimAddrSetStats{};
    }
  }
  LE::put32(body, kSetsReturned, answeredCount(cmd, n));
}

void getSharedAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  LE::put32(cmd.body(), 0, fw.sharedAddrSets ? 1 : 0);
}

void clearAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  // The set itself stays, with its name and its own statistics; the members' statistics go with
  // the members.
  onAddrSet(cmd, fw, [](SimAddrSet& set) { set.addresses.clear(); });
}

void destroyAllAddrSets(SimHost&, LibraryCommand&, SimFirewall& fw) {
  fw.addrSets.clear();
}

}  // namespace

// The braces give the body's fixed size and, for requests with entries, the size of one entry and
// the offset of their count. They must match the offsets that the handlers use.
void registerAddrSetOpcodes(SimHost& host) {
  addFirewallOpcode(host, 12, {kCreateRecords, kAddressEntry, kCreateCount}, createAddrSet);
  addFirewallOpcode(host, 13, {40}, destroyAddrSet);
  addFirewallOpcode(host, 14, {40}, getAddrSetSize);
  addFirewallOpcode(host, 15, {kAddrEntries, kAddressEntry, kAddrCount}, getAddressOfAddrSet);
  addFirewallOpcode(host, 16, {kAddrEntries, kValidEntry, kAddrCount}, getAddrValidOfAddrSet);
  addFirewallOpcode(host, 17, {kStatEntries, kAddressStatEntry, kAddrCount},
                    getAddressStatOfAddrSet);
  addFirewallOpcode(host, 18, {8}, getAddrSetCount);
  addFirewallOpcode(host, 19, {kSetsEntries, kName, kSetsCount}, getAddrSetList);
  addFirewallOpcode(host, 20, {kSetsEntries, kSetStatEntry, kSetsCount}, getAddrSetStatList);
  addFirewallOpcode(host, 39, {4}, getSharedAddrSet);
  addFirewallOpcode(host, 45, {44}, clearAddrSet);
  addFirewallOpcode(host, 46, {4}, destroyAllAddrSets);
}

}  // namespace Sim
