// Rulesets and address sets of one port as the kernel module keeps them,
// answering the library's commands with bodies laid out from the kernel's
// side (offsets written here, not taken from the library).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWRecords.h"
#include "qrelfw/FWStatus.h"

struct FakeRuleSet {
  std::string name;
  std::vector<FWRule_t> rules[3];  // by type: 0 filter, 1 SNAT, 2 DNAT
  // Matched to rules[2] by position. A shorter list is allowed: the entries of the rules beyond it
  // are then left as the request had them.
  std::vector<FWRuleDlb_t> dlb;    // one per DNAT rule
};

struct FakeAddrSet {
  std::string name;
  std::vector<FWAddress_t> members;
  std::vector<FWAddressStat_t> stats;  // per member; fewer to fake a short answer
  FWAddrSetStat_t total{};             // name filled in when answered
};

// Tests fill the public fields, then requests come in through answer(), which reads its arguments
// from the body and writes the result into the same body. The return value is the kernel status, 0
// for success. Requests can change the state too: opcode 6 empties a ruleset, and clearFlags and
// attributeRequests grow in the order of arrival.
class FakeFirewall {
 public:
  std::vector<FakeRuleSet> rulesets;
  std::string rootLayer3 = "root";
  std::string rootLayer2;
  std::vector<FakeAddrSet> addrsets;
  bool shared = false;
  bool statsOff = false;
  // A kernel status for every command of an opcode.
  std::map<uint16_t, uint32_t> failOpcode;
  // A kernel status for the rule counts (opcode 8) of one ruleset.
  std::string failCountOf;
  // Used only after the ruleset is found, so an unknown name still gives FW_STATUS_NO_RULESET.
  uint32_t failCountStatus = 0;
  // The count an opcode answers (1, 8, 14 and 18), whatever is held.
  std::map<uint16_t, uint32_t> countAnswer;
  // What the statistics requests asked to clear.
  std::vector<uint32_t> clearFlags;
  // Valid bytes per set name and member (opcode 16); missing ones are 0.
  std::map<std::string, std::vector<uint8_t>> validBytes;
  // At most this many valid-flag entries answered.
  uint32_t validLimit = UINT32_MAX;
  // Bodies of the connection-attribute requests (opcode 49), as they came.
  std::vector<std::vector<uint8_t>> attributeRequests;

  uint32_t answer(uint16_t opcode, uint8_t* body, uint32_t size) {
    // A forced failure comes first: the body stays as it was sent, nothing held is changed and no
    // clear flag is recorded.
    if (auto f = failOpcode.find(opcode); f != failOpcode.end()) return f->second;
    const uint32_t status = answerHeld(opcode, body, size);
    // Where each counting opcode has its count in the body. An opcode put into countAnswer without
    // an offset here makes at() throw.
    static const std::map<uint16_t, size_t> kCountAt = {{1, 0}, {8, 68}, {14, 36}, {18, 4}};
    auto count = countAnswer.find(opcode);
    // The count is replaced only after a successful answer, so errors keep their status. With
    // countAnswer[8] = 1000 and two rules held, answerHeld writes 2 at offset 68 and this turns it
    // into 1000, which lets a test make the count and the later list disagree.
    if (status == 0 && count != countAnswer.end())
      ByteOrder::LE::put32(body, kCountAt.at(opcode), count->second);
    return status;
  }

  static void putName(uint8_t* base, size_t offset, size_t width, const std::string& name) {
    // The field is zeroed first so that no request bytes remain behind a short name. A name as
    // long as the field or longer fills it without a NUL: 70 characters in a 64-byte field keep
    // the first 64.
    std::memset(base + offset, 0, width);
    std::memcpy(base + offset, name.data(), std::min(width, name.size()));
  }

 private:
  uint32_t answerHeld(uint16_t opcode, uint8_t* body, uint32_t size) {
    switch (opcode) {
      case 1:
        ByteOrder::LE::put32(body, 0, static_cast<uint32_t>(rulesets.size()));
        return 0;
      case 2:
        return rulesetList(body);
      case 4:
        putName(body, 0, 64, rootLayer3);
        putName(body, 64, 64, rootLayer2);
        return 0;
      case 6:
        if (FakeRuleSet* rs = ruleset(body)) {
          // The rules of all three types go, and the DNAT entries with them, but the ruleset
          // stays: a later count answers 0 and not FW_STATUS_NO_RULESET.
          for (auto& r : rs->rules) r.clear();
          rs->dlb.clear();
          return 0;
        }
        return FW_STATUS_NO_RULESET;
      case 8:
        return ruleCount(body);
      case 9:
        return ruleQuery(body, size, FWRule_t::kSize,
                         [](const FakeRuleSet& rs, uint32_t t, uint32_t i, uint8_t* out) {
                           std::memcpy(out, rs.rules[t][i].raw, FWRule_t::kSize);
                         });
      case 10:
        return ruleQuery(body, size, FWRuleStat_t::kSize,
                         [](const FakeRuleSet&, uint32_t, uint32_t i, uint8_t* out) {
                           // Five 64-bit counters made from the rule's position in the whole list,
                           // not in the page: rule 0 has 100 to 104, rule 1 has 200 to 204. A
                           // mixed-up rule or field therefore shows in the value.
                           for (uint32_t k = 0; k < 5; ++k)
                             ByteOrder::LE::put64(out, 8 * k, 100 * (i + 1) + k);
                         });
      case 11:
        return ruleQuery(body, size, FWRuleDlb_t::kSize,
                         [](const FakeRuleSet& rs, uint32_t, uint32_t i, uint8_t* out) {
                           // ruleQuery counts by the rules of the requested type, so a rule
                           // without an entry here is still reported as returned.
                           if (i < rs.dlb.size())
                             std::memcpy(out, rs.dlb[i].raw, FWRuleDlb_t::kSize);
                         });
      case 14:
        if (FakeAddrSet* s = addrset(body)) {
          ByteOrder::LE::put32(body, 36, static_cast<uint32_t>(s->members.size()));
          return 0;
        }
        return FW_STATUS_NO_ADDRSET;
      case 15:
        return memberQuery(body, 48, 52, FWAddress_t::kSize, [](const FakeAddrSet& s) {
          std::vector<std::vector<uint8_t>> out;
          for (const auto& m : s.members) out.emplace_back(m.raw, m.raw + FWAddress_t::kSize);
          return out;
        });
      case 16:
        return memberQuery(body, 48, 52, FWAddrValid_t::kSize, [this](const FakeAddrSet& s) {
          std::vector<std::vector<uint8_t>> out;
          // The subscript adds an empty list for a set without flags, and its members then all
          // answer 0.
          const std::vector<uint8_t>& valid = validBytes[s.name];
          // validLimit cuts the list before paging, so this opcode can answer fewer members than
          // opcode 15 does for the same set.
          for (size_t i = 0; i < s.members.size() && out.size() < validLimit; ++i) {
            out.emplace_back(s.members[i].raw, s.members[i].raw + FWAddress_t::kSize);
            // An entry is the address record followed by one flag byte.
            out.back().push_back(i < valid.size() ? valid[i] : 0);
          }
          return out;
        });
      case 17:
        // The clear flag takes offset 48, which moves the returned count to 52 and the entries to
        // 56. It is recorded before the set is looked up, so a request for an unknown set leaves
        // its flag too.
        clearFlags.push_back(ByteOrder::LE::get32(body, 48));
        return memberQuery(body, 52, 56, FWAddressStat_t::kSize, [](const FakeAddrSet& s) {
          std::vector<std::vector<uint8_t>> out;
          // Taken from stats and not from members, so a set with three members and two stats
          // returns two entries.
          for (const auto& m : s.stats) out.emplace_back(m.raw, m.raw + FWAddressStat_t::kSize);
          return out;
        });
      case 18:
        ByteOrder::LE::put32(body, 4, static_cast<uint32_t>(addrsets.size()));
        return 0;
      case 19:
        return setList(body, 36,
                       [](const FakeAddrSet& s, uint8_t* out) { putName(out, 0, 36, s.name); });
      case 20:
        clearFlags.push_back(ByteOrder::LE::get32(body, 8));
        // Statistics switched off are a success with no entries, not an error status; the clear
        // flag has been recorded by then.
        if (statsOff) {
          ByteOrder::LE::put32(body, 12, 0);
          return 0;
        }
        return setList(body, 124, [](const FakeAddrSet& s, uint8_t* out) {
          // The order matters: the record is copied whole and the name then overwrites its first
          // 36 bytes. The other way round, the name would be lost under the one in total.
          std::memcpy(out, s.total.raw, FWAddrSetStat_t::kSize);
          putName(out, 0, 36, s.name);
        });
      case 39:
        ByteOrder::LE::put32(body, 0, shared ? 1 : 0);
        return 0;
      case 49:
        attributeRequests.emplace_back(body, body + size);
        return 0;
    }
    // Opcodes without a case above end here with the body unchanged.
    return FW_STATUS_NOT_SUPPORTED;
  }

  static std::string nameAt(const uint8_t* body, size_t width) {
    // The search for the NUL is bounded because a name that fills its field has none.
    return std::string(reinterpret_cast<const char*>(body),
                       strnlen(reinterpret_cast<const char*>(body), width));
  }
  // A name longer than its field is held as the field holds it.
  FakeRuleSet* ruleset(const uint8_t* body) {
    const std::string name = nameAt(body, 64);
    for (auto& rs : rulesets)
      if (rs.name.substr(0, 64) == name) return &rs;
    return nullptr;
  }
  FakeAddrSet* addrset(const uint8_t* body) {
    const std::string name = nameAt(body, 36);
    for (auto& s : addrsets)
      if (s.name == name) return &s;
    return nullptr;
  }

  // 0 count, 4 start, 8 returned, 12 names.
  uint32_t rulesetList(uint8_t* body) {
    const uint32_t count = ByteOrder::LE::get32(body, 0);
    const uint32_t start = ByteOrder::LE::get32(body, 4);
    uint32_t n = 0;
    // A page ends at the count asked for or at the last ruleset. Of five rulesets, start 3 and
    // count 4 give numbers 3 and 4 and a returned count of 2; a start at or past the end returns 0
    // names and still succeeds.
    for (uint32_t i = start; i < rulesets.size() && n < count; ++i, ++n)
      putName(body, 12 + 64 * n, 64, rulesets[i].name);
    ByteOrder::LE::put32(body, 8, n);
    return 0;
  }

  // 0 name, 64 type, 68 count.
  uint32_t ruleCount(uint8_t* body) {
    FakeRuleSet* rs = ruleset(body);
    if (rs == nullptr) return FW_STATUS_NO_RULESET;
    if (rs->name == failCountOf) return failCountStatus;
    ByteOrder::LE::put32(body, 68, static_cast<uint32_t>(rs->rules[body[64] & 3].size()));
    return 0;
  }

  // 0 name, 64 count, 68 start, 72 paged, 74 type, 76 returned, 80 ids,
  // then count entries.
  template <typename Fill>
  uint32_t ruleQuery(uint8_t* body, uint32_t size, uint32_t entry, Fill fill) {
    FakeRuleSet* rs = ruleset(body);
    if (rs == nullptr) return FW_STATUS_NO_RULESET;
    const uint32_t count = ByteOrder::LE::get32(body, 64);
    const uint32_t start = ByteOrder::LE::get32(body, 68);
    const uint32_t type = body[74] & 3;
    // The body must have room for every entry asked for, not just those held. Ten entries of 40
    // bytes need 80 + 10 * 44 = 520 bytes. The 64-bit product keeps a huge count from wrapping to
    // a small size and passing.
    if (80 + static_cast<uint64_t>(count) * (4 + entry) > size) return FW_STATUS_BAD_MESSAGE;
    uint32_t n = 0;
    for (uint32_t i = start; i < rs->rules[type].size() && n < count; ++i, ++n) {
      // The id is the first 32-bit word of the rule record, whichever kind of entry is being
      // queried.
      ByteOrder::LE::put32(body, 80 + 4 * n, ByteOrder::LE::get32(rs->rules[type][i].raw, 0));
      // The entries begin behind the id slots of the count asked for, even if fewer are returned:
      // with a count of 4 the first entry is at 80 + 16 = 96, also when only one rule is held.
      fill(*rs, type, i, body + 80 + 4 * count + entry * n);
    }
    ByteOrder::LE::put32(body, 76, n);
    return 0;
  }

  // 0 name, 40 count, 44 start, then the returned count and the entries.
  template <typename Entries>
  uint32_t memberQuery(uint8_t* body, size_t returnedAt, size_t entriesAt, uint32_t entry,
                       Entries entries) {
    FakeAddrSet* s = addrset(body);
    if (s == nullptr) return FW_STATUS_NO_ADDRSET;
    const uint32_t count = ByteOrder::LE::get32(body, 40);
    const uint32_t start = ByteOrder::LE::get32(body, 44);
    // The list is built in full for each request and paged afterwards, so start is an index into
    // what the callback returned.
    const auto all = entries(*s);
    uint32_t n = 0;
    // Each element must hold at least `entry` bytes, as that many are copied from it whatever its
    // length.
    for (uint32_t i = start; i < all.size() && n < count; ++i, ++n)
      std::memcpy(body + entriesAt + entry * n, all[i].data(), entry);
    ByteOrder::LE::put32(body, returnedAt, n);
    return 0;
  }

  // 0 kind, 4 count, 8 start or clear flag, 12 returned, 16 entries.
  template <typename Fill>
  uint32_t setList(uint8_t* body, uint32_t entry, Fill fill) {
    const uint32_t count = ByteOrder::LE::get32(body, 4);
    uint32_t n = 0;
    // The list begins at the first set and ends at the count asked for or at the last set held.
    for (; n < addrsets.size() && n < count; ++n) fill(addrsets[n], body + 16 + entry * n);
    ByteOrder::LE::put32(body, 12, n);
    return 0;
  }
};
