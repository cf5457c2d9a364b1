// Key operations for the trie: bit keys (address prefixes, the most
// significant bit of byte 0 first, at most 128 bits) and letter keys (a-z in
// either case, compared without regard to case, at most 16 letters).  Each
// answers -1 when a key breaks these limits.
#pragma once

#include <cstddef>

#include "trie/QrelTrie.h"

namespace QrelFirewall {

int BitTrieKeyCompare(const TrieKey_t* nodeKey, const TrieKey_t* key, TrieKey_t* match);
int BitTrieKeyIndex(const TrieKey_t* key);
int BitTrieKeyShift(TrieKey_t* key, unsigned n);
int BitTrieKeyString(const TrieKey_t* key, char* buffer, size_t size);
// A text of '0' and '1' characters; false (logged) at the first other
// character, the key then holding the bits before it.
bool BitTrieKeyFromString(const char* text, unsigned length, TrieKey_t* key);

int StrTrieKeyCompare(const TrieKey_t* nodeKey, const TrieKey_t* key, TrieKey_t* match);
int StrTrieKeyIndex(const TrieKey_t* key);
int StrTrieKeyShift(TrieKey_t* key, unsigned n);
int StrTrieKeyString(const TrieKey_t* key, char* buffer, size_t size);

}  // namespace QrelFirewall
