// Address prefixes as bit-trie keys.  Addresses are taken as stored (network
// byte order); bits beyond the prefix length take no part.  Finds collect the
// data of every stored prefix covering the address into the context and
// answer 0 only when the exact prefix is stored.
#pragma once

#include <cstdint>

#include "trie/QrelTrie.h"

namespace QrelFirewall {

// cidr at most 32 / 128, else -1.
TrieStatus_t BitTrieInsertIPv4(Trie_t* trie, uint32_t address, unsigned cidr, const void* item);
TrieStatus_t BitTrieInsertIPv6(Trie_t* trie, const uint32_t address[4], unsigned cidr,
                               const void* item);
// "a.b.c.d[/prefix|/mask]" or an IPv6 text; ranges and non-contiguous masks
// are refused with -1.
TrieStatus_t BitTrieInsertIP(Trie_t* trie, const char* text, const void* item);

// The prefix length must be 1..32 / 1..128, else -1 without any visit.
TrieStatus_t BitTrieFindIPv4(Trie_t* trie, const uint32_t* address, unsigned prefix, void* context);
TrieStatus_t BitTrieFindIPv6(Trie_t* trie, const uint32_t address[4], unsigned prefix,
                             void* context);
TrieStatus_t BitTrieFindIP(Trie_t* trie, const char* text, void* context);

}  // namespace QrelFirewall
