/*
 * Turns IPv4 and IPv6 addresses, given as bytes or text, into bit keys and passes them to
 * TrieInsert or TrieFind. Binary addresses have their prefix length checked before addressKey
 * builds the key; texts go through the address parsers in textKey, which also yields the length.
 * Finds then pass through collect, which asks for the data of shorter stored prefixes as well as
 * the exact one. The key does not record the address family, so an IPv4 and an IPv6 prefix with
 * equal length and leading bits are the same key.
 */
#include "trie/QrelTrieIP.h"

#include <netinet/in.h>

#include <cstring>

#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

namespace {

constexpr unsigned kIPv4Bits = 32;
constexpr unsigned kIPv6Bits = 128;

TrieKey_t addressKey(const void* address, size_t bytes, unsigned prefix) {
  TrieKey_t key{};
  std::memcpy(key.data, address, bytes);
  // len is one byte, so callers check the prefix first: 260 would be stored as 4.
  key.len = static_cast<uint8_t>(prefix);
  return key;
}

// A network text as a key; false for a range, a bad text or a broken mask.
bool textKey(const char* text, TrieKey_t* key) {
  if (text == nullptr) return false;
  int isRange = 0;
  uint32_t prefix = 0;
  if (std::strchr(text, ':') != nullptr) {
    in6_addr address, mask;
    if (!ParseIPv6Net(text, &address, &mask, &isRange) || isRange ||
        !ipv6mask2prefix(&mask, &prefix))
      return false;
    *key = addressKey(address.s6_addr, sizeof address.s6_addr, prefix);
    return true;
  }
  in_addr address, mask;
  if (!ParseIPv4Net(text, &address, &mask, &isRange) || isRange || !ipv4mask2prefix(mask, &prefix))
    return false;
  *key = addressKey(&address.s_addr, sizeof address.s_addr, prefix);
  return true;
}

TrieStatus_t collect(Trie_t* trie, const TrieKey_t& key, unsigned maxBits, void* context) {
  // Length 0 is accepted by the inserts, which keep it in rootData, but not by a find; returning
  // here leaves the context untouched.
  if (key.len < 1 || key.len > maxBits) return kTrieFailed;
  return TrieFind(trie, &key, false, context);
}

}  // namespace

TrieStatus_t BitTrieInsertIPv4(Trie_t* trie, uint32_t address, unsigned cidr, const void* item) {
  if (cidr > kIPv4Bits) return kTrieFailed;
  TrieKey_t key = addressKey(&address, sizeof address, cidr);
  return TrieInsert(trie, &key, item);
}

TrieStatus_t BitTrieInsertIPv6(Trie_t* trie, const uint32_t address[4], unsigned cidr,
                               const void* item) {
  if (address == nullptr || cidr > kIPv6Bits) return kTrieFailed;
  TrieKey_t key = addressKey(address, 16, cidr);
  return TrieInsert(trie, &key, item);
}

TrieStatus_t BitTrieInsertIP(Trie_t* trie, const char* text, const void* item) {
  TrieKey_t key;
  if (!textKey(text, &key)) return kTrieFailed;
  return TrieInsert(trie, &key, item);
}

TrieStatus_t BitTrieFindIPv4(Trie_t* trie, const uint32_t* address, unsigned prefix,
                             void* context) {
  if (address == nullptr || prefix > kIPv4Bits) return kTrieFailed;
  return collect(trie, addressKey(address, 4, prefix), kIPv4Bits, context);
}

TrieStatus_t BitTrieFindIPv6(Trie_t* trie, const uint32_t address[4], unsigned prefix,
                             void* context) {
  if (address == nullptr || prefix > kIPv6Bits) return kTrieFailed;
  return collect(trie, addressKey(address, 16, prefix), kIPv6Bits, context);
}

TrieStatus_t BitTrieFindIP(Trie_t* trie, const char* text, void* context) {
  TrieKey_t key;
  if (!textKey(text, &key)) return kTrieFailed;
  // The text decides the limit again because the key alone does not tell the family.
  return collect(trie, key, std::strchr(text, ':') ? kIPv6Bits : kIPv4Bits, context);
}

}  // namespace QrelFirewall
