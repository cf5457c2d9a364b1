/*
 * Does the part of a rule cache that both layers share: it offers each rule to the derived class's
 * indexRule, keeps the refused ones in a sorted global list, and merges that list with the hits of
 * a lookup. addContainer walks a named set for the derived class and leaves the indexing to a
 * callback. Rules are held as bare pointers, so they must outlive the cache.
 */
#include "trie/QrelFWRuleCache.h"

#include <algorithm>
#include <cstring>

#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

FWAddress_t addressAt(const uint8_t* side) {
  FWAddress_t address;
  std::memcpy(address.raw, side, FWAddress_t::kSize);
  return address;
}

}  // namespace

bool CQrelFWRuleCache::addRules(const FWRuleCacheRules_t& rules,
                                const FWRuleCacheContainers_t& containers,
                                const FWRuleCacheComposites_t& composites) {
  // The answer of addRule is not needed: a false one means the rule went to the global list, or
  // was null and skipped.
  for (const auto& rule : rules) addRule(rule.get(), containers, composites);
  return true;
}

// A rule that cannot be indexed is never lost: every vNIC gets it.  Entries
// its source already made stay; they only repeat it.  Rules arrive in index
// order, so the global list grows at its end.
bool CQrelFWRuleCache::addRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
                               const FWRuleCacheComposites_t& composites) {
  if (rule == nullptr) return false;
  if (indexRule(rule, containers, composites)) return true;
  if (LogLevel(FW_LOG_CACHE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s rule %u is global\n", LogName(FW_LOG_CACHE), layerName(),
        ruleId(rule));
  Ordered_t entry{rule->index, rule};
  // The list stays sorted by (index, pointer), which the binary search and the merge in
  // outputRules depend on. A rule added twice finds its own entry and is not repeated.
  auto at = std::lower_bound(mGlobal.begin(), mGlobal.end(), entry);
  if (at == mGlobal.end() || *at != entry) mGlobal.insert(at, entry);
  return false;
}

void CQrelFWRuleCache::outputRules(const FWRuleCacheSet_t& found,
                                   std::vector<const PBRule_t*>& out) const {
  std::vector<Ordered_t> extra;
  extra.reserve(found.size());
  // A rule can be both found and global, when its source was indexed before its destination
  // failed; it is dropped here because the global list supplies it. The set iterates by pointer,
  // hence the sort by index afterwards.
  for (const PBRule_t* rule : found) {
    Ordered_t entry{rule->index, rule};
    if (!std::binary_search(mGlobal.begin(), mGlobal.end(), entry)) extra.push_back(entry);
  }
  std::sort(extra.begin(), extra.end());
  out.clear();
  out.reserve(mGlobal.size() + extra.size());
  auto g = mGlobal.begin();
  auto e = extra.begin();
  // Merges two sorted lists: global indexes 1 and 4 with found ones 2 and 7 come out as 1, 2, 4,
  // 7. Each end is tested before its iterator is read.
  while (g != mGlobal.end() || e != extra.end()) {
    bool takeGlobal = e == extra.end() || (g != mGlobal.end() && *g < *e);
    out.push_back(takeGlobal ? (g++)->second : (e++)->second);
  }
}

uint32_t CQrelFWRuleCache::ruleId(const PBRule_t* rule) {
  return rule->rule.id();
}

FWAddress_t CQrelFWRuleCache::ruleSource(const PBRule_t* rule) {
  return addressAt(rule->rule.source());
}

FWAddress_t CQrelFWRuleCache::ruleDestination(const PBRule_t* rule) {
  return addressAt(rule->rule.destination());
}

bool CQrelFWRuleCache::hasPlainSides(const PBRule_t* rule, bool layer3) {
  const FWRule_t& record = rule->rule;
  if (!record.hasMatchFlag(FWRule_t::kHasSource) || !record.hasMatchFlag(FWRule_t::kHasDestination))
    return false;
  // A rule of the other layer fails here and so becomes global in the asking cache.
  if (record.hasMatchFlag(FWRule_t::kLayer3) != layer3) return false;
  return !ruleSource(rule).negated() && !ruleDestination(rule).negated();
}

bool CQrelFWRuleCache::addContainer(const char* kind, const std::string& name, const PBRule_t* rule,
                                    const FWRuleCacheContainers_t& containers,
                                    const FWRuleCacheComposites_t& composites,
                                    const std::function<bool(const FWAddress_t&)>& addOne) {
  if (LogLevel(FW_LOG_CACHE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] Optimizing %s container %s of rule %u\n", LogName(FW_LOG_CACHE),
        kind, name.c_str(), ruleId(rule));
  auto addAll = [&addOne](const PBAddrSet_t& set) {
    // Stops at the first refused address, with the earlier ones already indexed. An empty set
    // passes, so that side adds no entries and does not make the rule global.
    return std::all_of(set.begin(), set.end(), addOne);
  };
  // Plain containers win over a composite of the same name. A null set fails without a warning.
  if (auto container = containers.find(name); container != containers.end())
    return container->second && addAll(*container->second);
  auto composite = composites.find(name);
  if (composite == composites.end() || !composite->second) {
    Log(LOG_WARNING, "[WARN] Cannot find container %s\n", name.c_str());
    return false;
  }
  if (!addAll(composite->second->addresses)) return false;
  // Members are looked up among the containers only, so a composite named inside a composite
  // counts as missing.
  for (const std::string& member : composite->second->members) {
    auto container = containers.find(member);
    if (container == containers.end() || !container->second) {
      Log(LOG_WARNING, "[WARN] Cannot find container %s in composite container %s\n",
          member.c_str(), name.c_str());
      return false;
    }
    if (!addAll(*container->second)) return false;
  }
  return true;
}

}  // namespace QrelFirewall
