/*
 * Stores sets of rules in a bit trie keyed by address prefix. Inserts turn an address into a key
 * and appendRule puts the rule into that key's set; finds use a full-length host key, and
 * copyRules pours stored sets into the caller's. The trie reaches these callbacks through
 * kRuleTrieOps. The sets are allocated and deleted here, while the rules they point to belong to
 * the ruleset.
 */
#include "trie/QrelFWRuleCacheTrie.h"

#include <cstring>

#include "model/QrelFWAddressRecordText.h"
#include "support/QrelFWLog.h"
#include "trie/QrelTrieKeys.h"

namespace QrelFirewall {

namespace {

// Makes the set when datum is null and returns it either way. The same rule added twice, as when
// source and destination are equal, stays one entry.
void* appendRule(void* datum, const void* item) {
  auto* rules = static_cast<FWRuleCacheSet_t*>(datum);
  if (LogLevel(FW_LOG_TRIE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] append data into queue [%p, %p]\n\n", LogName(FW_LOG_TRIE), datum,
        item);
  if (rules == nullptr) rules = new FWRuleCacheSet_t;
  rules->insert(static_cast<const PBRule_t*>(item));
  return rules;
}

// Adds to the context without clearing it, so several lookups can share one result set. The
// context must be an FWRuleCacheSet_t, since the cast cannot check it.
int copyRules(const TrieKey_t* key, void* datum, void* context) {
  const auto* rules = static_cast<const FWRuleCacheSet_t*>(datum);
  auto* into = static_cast<FWRuleCacheSet_t*>(context);
  if (rules != nullptr && into != nullptr) {
    for (const PBRule_t* rule : *rules) {
      if (LogLevel(FW_LOG_TRIE) > 1)
        Log(LOG_DEBUG, "[DEBUG(%s)] copied data %p from queue %p to context %p\n\n",
            LogName(FW_LOG_TRIE), static_cast<const void*>(rule), datum, context);
      into->insert(rule);
    }
  }
  return key->len;
}

// Deletes the set but none of the rules in it.
void freeRules(void* datum) {
  delete static_cast<FWRuleCacheSet_t*>(datum);
}

// The entries are positional and must follow the member order of TrieOps_t.
const TrieOps_t kRuleTrieOps = {
    nullptr,           nullptr,         copyRules,       appendRule,       freeRules,
    BitTrieKeyCompare, BitTrieKeyIndex, BitTrieKeyShift, BitTrieKeyString,
};

bool bytesKey(const void* bytes, unsigned size, unsigned prefix, TrieKey_t* key) {
  // Tested before the key is written, so a refused prefix leaves it untouched. The limit, 32 or
  // 128 for the sizes used here, also makes the length fit its single byte.
  if (prefix > size * 8) return false;
  *key = TrieKey_t{};
  std::memcpy(key->data, bytes, size);
  key->len = static_cast<uint8_t>(prefix);
  return true;
}

// The key of an IPv4 or IPv6 host or network record; false for other types
// and for a prefix longer than the family.
bool prefixKey(const FWAddress_t& address, TrieKey_t* key) {
  unsigned prefix, bytes;
  switch (address.type()) {
    case FW_ADDR_IPV4:
      prefix = 32, bytes = 4;
      break;
    case FW_ADDR_IPV6:
      prefix = 128, bytes = 16;
      break;
    case FW_ADDR_IPV4_CIDR:
      prefix = address.raw[FWAddress_t::kIPv4PrefixOffset], bytes = 4;
      break;
    case FW_ADDR_IPV6_CIDR:
      prefix = address.raw[FWAddress_t::kIPv6PrefixOffset], bytes = 16;
      break;
    default:
      return false;
  }
  // A network's prefix is a byte of the record and can be too long for its family: /33 on IPv4 is
  // refused here.
  if (prefix > bytes * 8) return false;
  *key = TrieKey_t{};
  // Address bits beyond the prefix are copied too; len tells how many bits count.
  std::memcpy(key->data, address.payload(), bytes);
  key->len = static_cast<uint8_t>(prefix);
  return true;
}

}  // namespace

CQrelFWRuleTrie::CQrelFWRuleTrie() : mTrie(TrieCreate(2, true, false, &kRuleTrieOps)) {}

CQrelFWRuleTrie::~CQrelFWRuleTrie() {
  TrieDestroy(mTrie);
}

bool CQrelFWRuleTrie::insertAddress(const FWAddress_t& address, const PBRule_t* rule) {
  TrieKey_t key;
  if (!prefixKey(address, &key)) {
    Log(LOG_WARNING, "[WARN] insert rule of unsupported address type %d into trie\n\n",
        address.type());
    return false;
  }
  return TrieInsert(mTrie, &key, rule) == kTrieOk;
}

bool CQrelFWRuleTrie::insertIPv4(uint32_t address, unsigned prefix, const PBRule_t* rule) {
  TrieKey_t key;
  return bytesKey(&address, 4, prefix, &key) && TrieInsert(mTrie, &key, rule) == kTrieOk;
}

bool CQrelFWRuleTrie::insertIPv6(const uint8_t address[16], unsigned prefix, const PBRule_t* rule) {
  TrieKey_t key;
  return bytesKey(address, 16, prefix, &key) && TrieInsert(mTrie, &key, rule) == kTrieOk;
}

bool CQrelFWRuleTrie::insertIP(const char* text, const PBRule_t* rule) {
  FWAddress_t address{};
  return text != nullptr && string2ip(text, &address) && insertAddress(address, rule);
}

bool CQrelFWRuleTrie::findIPv4(uint32_t address, FWRuleCacheSet_t& rules) const {
  TrieKey_t key;
  // The result can be ignored, as a prefix of 32 always fits four bytes.
  bytesKey(&address, 4, 32, &key);
  return TrieFind(mTrie, &key, false, &rules) == kTrieOk;
}

bool CQrelFWRuleTrie::findIPv6(const uint8_t address[16], FWRuleCacheSet_t& rules) const {
  TrieKey_t key;
  bytesKey(address, 16, 128, &key);
  return TrieFind(mTrie, &key, false, &rules) == kTrieOk;
}

bool CQrelFWRuleTrie::findIP(const char* text, FWRuleCacheSet_t& rules) const {
  FWAddress_t address{};
  return text != nullptr && string2ip(text, &address) && findAddress(address, rules);
}

bool CQrelFWRuleTrie::findAddress(const FWAddress_t& address, FWRuleCacheSet_t& rules) const {
  TrieKey_t key;
  // prefixKey would accept networks as well; this test limits lookups to single hosts, also for a
  // text that findIP parsed.
  if (address.type() != FW_ADDR_IPV4 && address.type() != FW_ADDR_IPV6) return false;
  return prefixKey(address, &key) && TrieFind(mTrie, &key, false, &rules) == kTrieOk;
}

void CQrelFWRuleTrie::dump(FILE* out) const {
  TrieDump(mTrie, out);
}

}  // namespace QrelFirewall
