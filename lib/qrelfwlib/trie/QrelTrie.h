// A path-compressed, multi-way trie of keys of at most 16 bytes, each node
// carrying one datum of the caller's.  Key handling, datum handling and memory
// come from a table of operations, so one engine serves bit keys (address
// prefixes, two branches) and letter keys (26 branches).
//
// A node stores only the fragment it adds below its parent, so a chain of
// single children never exists.  The datum of the empty key is kept apart from
// the nodes.  The trie takes no lock: its owner serialises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace QrelFirewall {

// A key or key fragment: `len` symbols (bits or letters) at the front of `data`.
struct TrieKey_t {
  static constexpr size_t kDataSize = 16;
  uint8_t data[kDataSize];
  uint8_t len;
};

// One allocation: this head, then `branches` child pointers.
struct TrieNode_t {
  TrieKey_t key;
  uint8_t branches;
  uint8_t count;
  void* data;

  TrieNode_t** children() { return reinterpret_cast<TrieNode_t**>(this + 1); }
  TrieNode_t* const* children() const { return reinterpret_cast<TrieNode_t* const*>(this + 1); }
};

// Key operations answer -1 when a key breaks their limits; the engine then
// fails the insert or find instead of touching memory it does not own.
struct TrieOps_t {
  void* (*alloc)(size_t size);
  void (*free)(void* ptr);
  // Visits a datum during a find; null data are visited too.
  int (*copydata)(const TrieKey_t* key, void* datum, void* context);
  // Merges the item into the datum (null for a new key); returns the datum to keep.
  void* (*setdata)(void* datum, const void* item);
  void (*freedata)(void* datum);
  // Common leading symbols of the two keys, copied into match; their number.
  int (*compare)(const TrieKey_t* nodeKey, const TrieKey_t* key, TrieKey_t* match);
  // Child slot of a non-empty key: its first symbol.
  int (*index)(const TrieKey_t* key);
  // Drops the first n symbols; the new length.
  int (*shift)(TrieKey_t* key, unsigned n);
  // Writes the key as text with a NUL; only the dump needs it.
  int (*string)(const TrieKey_t* key, char* buffer, size_t size);
};

struct TriePoolBlock_t;

struct TriePool_t {
  uint32_t block_size;    // 0: nodes are allocated and released one by one
  TriePoolBlock_t* head;  // newest first
};

struct Trie_t {
  static constexpr uint32_t kReplace = 1;

  TriePool_t pool;
  TrieOps_t ops;
  TrieNode_t* root;
  void* rootData;
  uint32_t flags;
};

typedef int TrieStatus_t;
inline constexpr TrieStatus_t kTrieOk = 0;
inline constexpr TrieStatus_t kTrieFailed = -1;

// Null, logged, when an argument or an allocation fails.  With `replace` an
// insert at a stored key releases the old datum first; without it the item is
// merged by setdata.  Null copydata, alloc and free take defaults.
Trie_t* TrieCreate(unsigned branches, bool usePool, bool replace, const TrieOps_t* ops);
void TrieDestroy(Trie_t* trie);
// -1 when a node cannot be allocated or the key breaks the key operations'
// limits; the trie is then exactly as before.
TrieStatus_t TrieInsert(Trie_t* trie, const TrieKey_t* key, const void* item);
// 0 when the exact key is stored.  Unless exactOnly, the context also receives
// the data of every stored key that is a prefix of this one, the empty key
// first, whatever the result.
TrieStatus_t TrieFind(Trie_t* trie, const TrieKey_t* key, bool exactOnly, void* context);
// Level by level, each node's fragment and a blank, one line per level.
void TrieDump(const Trie_t* trie, FILE* out = stdout);

}  // namespace QrelFirewall
