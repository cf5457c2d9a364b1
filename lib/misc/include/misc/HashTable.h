// Chained hash table with string, case-insensitive string or integer keys.
//
// Buckets are a power of two; a key's 32-bit hash is folded into the bucket
// index.  New entries go to the head of their chain, so iteration runs bucket
// by bucket and, within a bucket, newest first.  With the atomic flag,
// insertions and value replacements use compare-and-swap so lookups and
// insertions may run in parallel; deletion, clearing and the walks need the
// table to themselves.  The table itself takes no lock.
#pragma once

#include <cstdint>

enum HashTableKeyType : uint32_t {
  HASH_STRING_KEY = 0,
  HASH_ISTRING_KEY = 1,
  HASH_INT_KEY = 2,
};

// Flags of HashTable_Alloc: bits 0-2 the key type, then these.
inline constexpr int HASH_FLAG_ATOMIC = 0x08;
inline constexpr int HASH_FLAG_COPYKEY = 0x10;

using HashTableFreeEntryFn = void (*)(void* value);
using HashTableForEachCallback = int (*)(const void* key, void* value, void* clientData);

struct HashTableEntry {
  HashTableEntry* next;
  const void* key;
  void* value;
};

struct HashTable {
  uint32_t numEntries;
  uint32_t numBits;
  uint32_t keyType;
  bool atomic;
  bool copyKey;
  HashTableFreeEntryFn freeEntryFn;
  HashTableEntry** buckets;
  uint32_t numElements;
};

HashTable* HashTable_Alloc(uint32_t numEntries, int flags, HashTableFreeEntryFn fn);
HashTable* HashTable_AllocOnce(HashTable** slot, uint32_t numEntries, int flags,
                               HashTableFreeEntryFn fn);
void HashTable_Clear(HashTable* ht);
void HashTable_Free(HashTable* ht);
bool HashTable_Lookup(const HashTable* ht, const void* key, void** value);
bool HashTable_Insert(HashTable* ht, const void* key, void* value);
void* HashTable_LookupOrInsert(HashTable* ht, const void* key, void* value);
bool HashTable_ReplaceOrInsert(HashTable* ht, const void* key, void* value);
bool HashTable_ReplaceIfEqual(HashTable* ht, const void* key, void* oldValue, void* newValue);
bool HashTable_LookupAndDelete(HashTable* ht, const void* key, void** value);
bool HashTable_Delete(HashTable* ht, const void* key);
uint32_t HashTable_GetNumElements(const HashTable* ht);
void HashTable_KeyArray(const HashTable* ht, const void*** keys, uint32_t* count);
void HashTable_ValueArray(const HashTable* ht, void*** values, uint32_t* count);
int HashTable_ForEach(const HashTable* ht, HashTableForEachCallback cb, void* clientData);

// The bucket a key falls into; exposed so the folding can be checked.
uint32_t HashTable_BucketOf(const HashTable* ht, const void* key);
