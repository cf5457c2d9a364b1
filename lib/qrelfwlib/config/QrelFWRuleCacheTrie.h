// A bit trie of IPv4 or IPv6 prefixes, each holding the set of rules indexed
// under it; a find collects the rules of every prefix covering an address.
#pragma once

#include <cstdio>

#include "config/QrelFWRuleCache.h"
#include "config/QrelTrie.h"

namespace QrelFirewall {

class CQrelFWRuleTrie {
 public:
  CQrelFWRuleTrie();
  ~CQrelFWRuleTrie();
  CQrelFWRuleTrie(const CQrelFWRuleTrie&) = delete;
  CQrelFWRuleTrie& operator=(const CQrelFWRuleTrie&) = delete;

  // False when the trie could not be created.
  bool valid() const { return mTrie != nullptr; }
  // Hosts under their full length, networks under their prefix; false
  // (warned) for any other address type or when the insert fails.
  bool insertAddress(const FWAddress_t& address, const PBRule_t* rule);
  // Collects the rules of every prefix covering the host address into
  // rules; true when the host itself is stored.  IPv4 and IPv6 hosts only.
  bool findAddress(const FWAddress_t& address, FWRuleCacheSet_t& rules) const;
  void dump(FILE* out) const;

 private:
  Trie_t* mTrie;
};

}  // namespace QrelFirewall
