/*
 * Maps string, case-insensitive string or pointer-sized integer keys to untyped pointers, in a
 * power-of-two array of singly linked chains. Lookups and insertions hash the key to a bucket and
 * search its chain; the inserting and replacing calls share one find-or-add routine. In an atomic
 * table, new entries are pushed at the chain head by compare-and-swap, so insertions and lookups
 * need no lock. Removing, clearing and freeing use plain writes in either mode, so the caller must
 * keep other threads out meanwhile.
 */
#include "misc/HashTable.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "misc/HostType.h"
#include "misc/Panic.h"
#include "misc/SafeAlloc.h"

namespace {

// n must be 1 to 31, since a shift by 32 is undefined. Rotating right by 27 equals rotating left
// by 5.
uint32_t rotateRight(uint32_t v, unsigned n) {
  return (v >> n) | (v << (32 - n));
}

uint32_t hashKey(const HashTable* ht, const void* key) {
  uint32_t h = 0;
  switch (ht->keyType) {
    case HASH_STRING_KEY:
      for (const unsigned char* p = static_cast<const unsigned char*>(key); *p; ++p)
        h = rotateRight(h ^ *p, 27);
      break;
    case HASH_ISTRING_KEY:
      // Lower-casing each byte gives keys that strcasecmp finds equal the same bucket.
      for (const unsigned char* p = static_cast<const unsigned char*>(key); *p; ++p)
        h = rotateRight(h ^ static_cast<uint32_t>(std::tolower(*p)), 27);
      break;
    case HASH_INT_KEY:
      // The key is the pointer value itself. Only its low 32 bits are hashed, but keysEqual
      // compares the whole pointer, so keys sharing those bits stay distinct.
      h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) * 48271u;
      break;
    default:
      NOT_REACHED();
  }
  // One bucket: every key lands in it (folding by 0 bits would never end).
  if (ht->numBits == 0) return 0;
  // Folds the hash until it fits the bucket range. With 16 buckets, the string "a" hashes to
  // 0xC20, folds to 0xC2 and then to 0xC ^ 0x2 = 14.
  const uint32_t mask = ht->numEntries - 1;
  while (h > mask) h = (h >> ht->numBits) ^ (h & mask);
  return h;
}

bool keysEqual(const HashTable* ht, const void* a, const void* b) {
  switch (ht->keyType) {
    case HASH_STRING_KEY:
      return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
    case HASH_ISTRING_KEY:
      return strcasecmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
    case HASH_INT_KEY:
      return a == b;
    default:
      NOT_REACHED();
  }
}

// Integer keys have no memory behind them, so the copy flag is ignored for them and freeEntry must
// not free them.
bool copiesKey(const HashTable* ht) {
  return ht->copyKey && ht->keyType != HASH_INT_KEY;
}

HashTableEntry* findInChain(const HashTable* ht, HashTableEntry* head, const void* key) {
  for (HashTableEntry* e = head; e != nullptr; e = e->next) {
    if (keysEqual(ht, e->key, key)) return e;
  }
  return nullptr;
}

// The acquire load pairs with the releasing swap in lookupOrInsertEntry: whoever sees a new head
// also sees its key, value and next.
HashTableEntry* loadHead(const HashTable* ht, uint32_t bucket) {
  if (ht->atomic) return __atomic_load_n(&ht->buckets[bucket], __ATOMIC_ACQUIRE);
  return ht->buckets[bucket];
}

void loadFenceIfNeeded() {
  if (__atomic_load_n(&AtomicUseFence, __ATOMIC_RELAXED))
    std::atomic_thread_fence(std::memory_order_acquire);
}

// Read as AtomicFenceInit publishes it: the switch is set once this is.
bool fenceInitialized() {
  return __atomic_load_n(&atomicFenceInitialized, __ATOMIC_ACQUIRE) != 0;
}

// Pass freeValue as false when the value belongs to the caller: an entry that was never published,
// or a value being handed back.
void freeEntry(HashTable* ht, HashTableEntry* e, bool freeValue) {
  if (freeValue && ht->freeEntryFn != nullptr) ht->freeEntryFn(e->value);
  if (copiesKey(ht)) std::free(const_cast<void*>(e->key));
  std::free(e);
}

// Finds the key's entry, inserting a new one with `value` when it is absent.
// *inserted tells which happened.
HashTableEntry* lookupOrInsertEntry(HashTable* ht, const void* key, void* value, bool* inserted) {
  const uint32_t bucket = hashKey(ht, key);
  HashTableEntry* fresh = nullptr;
  for (;;) {
    HashTableEntry* head = loadHead(ht, bucket);
    HashTableEntry* found = findInChain(ht, head, key);
    if (found != nullptr) {
      // Another thread added the key after an earlier pass built this entry. The entry goes, but
      // the value stays the caller's.
      if (fresh != nullptr) freeEntry(ht, fresh, false);
      *inserted = false;
      return found;
    }
    // Built on the first miss and reused by later passes, so a lost race costs no second
    // allocation.
    if (fresh == nullptr) {
      fresh = static_cast<HashTableEntry*>(SafeMalloc(sizeof(HashTableEntry)));
      fresh->key = copiesKey(ht) ? SafeStrdup(static_cast<const char*>(key)) : key;
      fresh->value = value;
    }
    fresh->next = head;
    if (!ht->atomic) {
      ht->buckets[bucket] = fresh;
      break;
    }
    // Succeeds only if the head is still the one just searched, so the same key cannot have
    // slipped in. Otherwise the loop searches the changed chain again.
    bool swapped = __atomic_compare_exchange_n(&ht->buckets[bucket], &head, fresh, false,
                                               __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    loadFenceIfNeeded();
    if (swapped) break;
  }
  // Parallel insertions must not lose counts.
  if (ht->atomic)
    __atomic_fetch_add(&ht->numElements, 1u, __ATOMIC_RELAXED);
  else
    ht->numElements++;
  *inserted = true;
  return fresh;
}

void freeValueOf(HashTable* ht, void* value) {
  if (ht->freeEntryFn != nullptr) ht->freeEntryFn(value);
}

}  // namespace

HashTable* HashTable_Alloc(uint32_t numEntries, int flags, HashTableFreeEntryFn fn) {
  // Zero buckets is refused with the power-of-two message: such a table could
  // hold nothing.
  if (numEntries == 0 || (numEntries & (numEntries - 1)) != 0)
    Panic("%s only takes powers of 2 \n", "HashTable_Alloc");
  auto* ht = static_cast<HashTable*>(SafeMalloc(sizeof(HashTable)));
  ht->numEntries = numEntries;
  // Becomes the base-2 logarithm of the bucket count: 16 buckets give 4, one bucket gives 0.
  ht->numBits = 0;
  while ((1u << ht->numBits) < numEntries) ht->numBits++;
  ht->keyType = static_cast<uint32_t>(flags & 0x7);
  ht->atomic = (flags & HASH_FLAG_ATOMIC) != 0;
  ht->copyKey = (flags & HASH_FLAG_COPYKEY) != 0;
  ht->freeEntryFn = fn;
  ht->buckets = static_cast<HashTableEntry**>(SafeCalloc(numEntries, sizeof(HashTableEntry*)));
  ht->numElements = 0;
  if (ht->atomic && !fenceInitialized()) AtomicFenceInit();
  return ht;
}

// If the slot is already filled, its table is returned as it is and the size, flags and free
// function given here are ignored.
HashTable* HashTable_AllocOnce(HashTable** slot, uint32_t numEntries, int flags,
                               HashTableFreeEntryFn fn) {
  HashTable* present = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
  if (present != nullptr) return present;
  HashTable* mine = HashTable_Alloc(numEntries, flags, fn);
  if (!fenceInitialized()) AtomicFenceInit();
  HashTable* expected = nullptr;
  if (__atomic_compare_exchange_n(slot, &expected, mine, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    loadFenceIfNeeded();
    return mine;
  }
  loadFenceIfNeeded();
  // The failed swap left the winner's table in `expected`. This one is still empty, so no value is
  // freed with it.
  HashTable_Free(mine);
  return expected;
}

void HashTable_Clear(HashTable* ht) {
  for (uint32_t i = 0; i < ht->numEntries; ++i) {
    HashTableEntry* e = ht->buckets[i];
    ht->buckets[i] = nullptr;
    while (e != nullptr) {
      HashTableEntry* next = e->next;
      freeEntry(ht, e, true);
      e = next;
    }
  }
  ht->numElements = 0;
}

void HashTable_Free(HashTable* ht) {
  if (ht == nullptr) return;
  HashTable_Clear(ht);
  std::free(ht->buckets);
  std::free(ht);
}

uint32_t HashTable_BucketOf(const HashTable* ht, const void* key) {
  return hashKey(ht, key);
}

// A stored value may be null, so the result, not *value, tells whether the key exists. On a miss
// *value is left untouched.
bool HashTable_Lookup(const HashTable* ht, const void* key, void** value) {
  HashTableEntry* e = findInChain(ht, loadHead(ht, hashKey(ht, key)), key);
  if (e == nullptr) return false;
  if (value != nullptr)
    *value = ht->atomic ? __atomic_load_n(&e->value, __ATOMIC_ACQUIRE) : e->value;
  return true;
}

// An existing key keeps its old value; false then means the caller still owns the one it passed.
bool HashTable_Insert(HashTable* ht, const void* key, void* value) {
  bool inserted = false;
  lookupOrInsertEntry(ht, key, value, &inserted);
  return inserted;
}

void* HashTable_LookupOrInsert(HashTable* ht, const void* key, void* value) {
  bool inserted = false;
  HashTableEntry* e = lookupOrInsertEntry(ht, key, value, &inserted);
  return inserted ? value : e->value;
}

// True means an old value was replaced, false that the key was new. With a free function, do not
// pass the pointer already stored: it would be freed while the table still holds it.
bool HashTable_ReplaceOrInsert(HashTable* ht, const void* key, void* value) {
  bool inserted = false;
  HashTableEntry* e = lookupOrInsertEntry(ht, key, value, &inserted);
  if (inserted) return false;
  void* old;
  if (ht->atomic && ht->freeEntryFn != nullptr) {
    // The exchange hands each old value to exactly one thread, so parallel replacements do not
    // free it twice.
    old = __atomic_exchange_n(&e->value, value, __ATOMIC_ACQ_REL);
    loadFenceIfNeeded();
  } else {
    old = e->value;
    e->value = value;
  }
  freeValueOf(ht, old);
  return true;
}

// Compares the value pointers, not what they point to, and never inserts. The old value is freed
// only after a successful replacement.
bool HashTable_ReplaceIfEqual(HashTable* ht, const void* key, void* oldValue, void* newValue) {
  HashTableEntry* e = findInChain(ht, loadHead(ht, hashKey(ht, key)), key);
  if (e == nullptr) return false;
  if (ht->atomic) {
    void* expected = oldValue;
    bool swapped = __atomic_compare_exchange_n(&e->value, &expected, newValue, false,
                                               __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    loadFenceIfNeeded();
    if (!swapped) return false;
  } else {
    if (e->value != oldValue) return false;
    e->value = newValue;
  }
  freeValueOf(ht, oldValue);
  return true;
}

bool HashTable_LookupAndDelete(HashTable* ht, const void* key, void** value) {
  const uint32_t bucket = hashKey(ht, key);
  // `link` is the pointer that leads to the current entry, so removing a chain's head needs no
  // special case.
  HashTableEntry** link = &ht->buckets[bucket];
  for (HashTableEntry* e = *link; e != nullptr; link = &e->next, e = e->next) {
    if (!keysEqual(ht, e->key, key)) continue;
    *link = e->next;
    ht->numElements--;
    if (value != nullptr) *value = e->value;
    // A caller that asked for the value now owns it; otherwise the free function gets it.
    freeEntry(ht, e, value == nullptr);
    return true;
  }
  return false;
}

bool HashTable_Delete(HashTable* ht, const void* key) {
  return HashTable_LookupAndDelete(ht, key, nullptr);
}

uint32_t HashTable_GetNumElements(const HashTable* ht) {
  return ht->numElements;
}

namespace {

// The caller owns the array, but its elements still belong to the table. An empty table gives a
// null array and count 0.
template <typename T, typename Pick>
void collect(const HashTable* ht, T** out, uint32_t* count, Pick pick) {
  *count = ht->numElements;
  *out = nullptr;
  if (ht->numElements == 0) return;
  T* array = static_cast<T*>(SafeCalloc(ht->numElements, sizeof(T)));
  uint32_t n = 0;
  for (uint32_t i = 0; i < ht->numEntries; ++i) {
    // The bound on n keeps the writes inside the array, which was sized from the element count.
    for (HashTableEntry* e = ht->buckets[i]; e != nullptr && n < ht->numElements; e = e->next)
      array[n++] = pick(e);
  }
  *out = array;
}

}  // namespace

void HashTable_KeyArray(const HashTable* ht, const void*** keys, uint32_t* count) {
  collect(ht, keys, count, [](HashTableEntry* e) { return e->key; });
}

void HashTable_ValueArray(const HashTable* ht, void*** values, uint32_t* count) {
  collect(ht, values, count, [](HashTableEntry* e) { return e->value; });
}

int HashTable_ForEach(const HashTable* ht, HashTableForEachCallback cb, void* clientData) {
  for (uint32_t i = 0; i < ht->numEntries; ++i) {
    for (HashTableEntry* e = ht->buckets[i]; e != nullptr;) {
      // Read before the callback, so the callback may delete the entry it is given, but not the
      // one after it. A nonzero answer ends the walk and is returned.
      HashTableEntry* next = e->next;
      int rc = cb(e->key, e->value, clientData);
      if (rc != 0) return rc;
      e = next;
    }
  }
  return 0;
}
