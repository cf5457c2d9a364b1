// A bit trie of IPv4 or IPv6 prefixes, each holding the set of rules indexed
// under it; a find collects the rules of every prefix covering an address.
#pragma once

#include <cstdint>
#include <cstdio>

#include "trie/QrelFWRuleCache.h"
#include "trie/QrelTrie.h"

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
  // An IPv4 address (its four bytes as an address record holds them, in
  // network order) or IPv6 address under a prefix length of at most 32 or
  // 128; false for a longer prefix or when the insert fails.
  bool insertIPv4(uint32_t address, unsigned prefix, const PBRule_t* rule);
  bool insertIPv6(const uint8_t address[16], unsigned prefix, const PBRule_t* rule);
  // A host or network in rule-language text ("10.1.0.0/16", "2001:db8::1").
  bool insertIP(const char* text, const PBRule_t* rule);
  // Collects the rules of every prefix covering the host address into
  // rules; true when the host itself is stored.  IPv4 and IPv6 hosts only.
  bool findAddress(const FWAddress_t& address, FWRuleCacheSet_t& rules) const;
  // The same for a host given by its bytes (as for the inserts) or its text.
  bool findIPv4(uint32_t address, FWRuleCacheSet_t& rules) const;
  bool findIPv6(const uint8_t address[16], FWRuleCacheSet_t& rules) const;
  bool findIP(const char* text, FWRuleCacheSet_t& rules) const;
  void dump(FILE* out) const;

 private:
  Trie_t* mTrie;
};

}  // namespace QrelFirewall
