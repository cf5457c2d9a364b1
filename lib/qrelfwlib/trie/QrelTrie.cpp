// The trie engine: creation, node pool, insert, find and destruction.
//
// An insert allocates every node it needs before it changes anything, so a
// failed allocation leaves the trie exactly as it was.
#include "trie/QrelTrie.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/QrelFWLog.h"

namespace QrelFirewall {

// A pool block's head; the nodes follow it.
struct TriePoolBlock_t {
  TriePoolBlock_t* next;
  uint8_t* freePtr;
  uint32_t free_size;
};

namespace {

constexpr unsigned kNodesPerBlock = 64;
constexpr unsigned kMaxBranches = 255;

// With 8-byte pointers the head takes 32 bytes, so a bit-trie node of two branches is 32 + 2 * 8 =
// 48 bytes. All nodes of one trie have the same branch count and so the same size, which the pool
// relies on.
constexpr size_t nodeSize(unsigned branches) {
  return sizeof(TrieNode_t) + branches * sizeof(TrieNode_t*);
}

static_assert(sizeof(TrieNode_t) % alignof(TrieNode_t*) == 0, "children follow the head aligned");
static_assert(sizeof(TriePoolBlock_t) % alignof(TrieNode_t) == 0, "nodes follow the block aligned");
static_assert(kNodesPerBlock * nodeSize(kMaxBranches) + sizeof(TriePoolBlock_t) <= UINT32_MAX,
              "a block of the widest nodes fits its size field");

// Default for a null copydata. TrieFind ignores what copydata returns, so such a trie can still
// tell whether a key is stored.
int refuseCopy(const TrieKey_t*, void*, void*) {
  return -1;
}
void* systemAlloc(size_t size) {
  return std::malloc(size);
}
void systemFree(void* ptr) {
  std::free(ptr);
}

// Puts a new block at the front of the list. For two branches and 8-byte pointers a block is 64 *
// 48 + 24 = 3096 bytes, and free_size starts at 3072, an exact multiple of the node size. On
// failure the list is unchanged.
TriePoolBlock_t* newPoolBlock(Trie_t* trie) {
  auto* block = static_cast<TriePoolBlock_t*>(trie->ops.alloc(trie->pool.block_size));
  if (block == nullptr) {
    LogError("[ERROR] failed to get pool block\n\n");
    return nullptr;
  }
  block->free_size = trie->pool.block_size - static_cast<uint32_t>(sizeof(TriePoolBlock_t));
  block->freePtr = reinterpret_cast<uint8_t*>(block) + sizeof(TriePoolBlock_t);
  block->next = trie->pool.head;
  trie->pool.head = block;
  if (LogLevel(FW_LOG_TRIE) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] got pool block [%p, %p, %d]\n\n", LogName(FW_LOG_TRIE),
        static_cast<void*>(block), static_cast<void*>(block->freePtr),
        static_cast<int>(block->free_size));
  return block;
}

TrieNode_t* allocNode(Trie_t* trie, unsigned branches) {
  size_t size = nodeSize(branches);
  void* memory;
  if (trie->pool.block_size == 0) {
    memory = trie->ops.alloc(size);
  } else {
    TriePoolBlock_t* block = trie->pool.head;
    // A block holds a whole number of equal nodes, so free_size reaches exactly 0 and no test for
    // a partial fit is needed. Nodes of mixed sizes in one trie would break this.
    if (block == nullptr || block->free_size == 0) block = newPoolBlock(trie);
    if (block == nullptr) return nullptr;
    memory = block->freePtr;
    block->freePtr += size;
    block->free_size -= static_cast<uint32_t>(size);
  }
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, size);
  auto* node = new (memory) TrieNode_t{};
  node->branches = static_cast<uint8_t>(branches);
  return node;
}

// Undoes the latest allocNode; a pool takes the node back only while it is
// the block's last one, otherwise it waits there for the trie's end.
void releaseNode(Trie_t* trie, TrieNode_t* node) {
  if (trie->pool.block_size == 0) {
    trie->ops.free(node);
    return;
  }
  size_t size = nodeSize(node->branches);
  TriePoolBlock_t* block = trie->pool.head;
  // With a pool, the second allocation in splitNode can fail only for want of a new block. The
  // head block is then as it was, so the first node still ends at freePtr and is taken back.
  if (block != nullptr && reinterpret_cast<uint8_t*>(node) + size == block->freePtr) {
    block->freePtr -= size;
    block->free_size += static_cast<uint32_t>(size);
  }
}

// The child slot of a key, or -1 when the key breaks the key operations'
// limits or names a slot this trie does not have.
int slotOf(const Trie_t* trie, const TrieKey_t* key) {
  int slot = trie->ops.index(key);
  return slot >= 0 && slot < trie->root->branches ? slot : -1;
}

// A common part longer than either key means broken key operations.
int commonLength(const Trie_t* trie, const TrieKey_t* nodeKey, const TrieKey_t* key,
                 TrieKey_t* match) {
  int m = trie->ops.compare(nodeKey, key, match);
  if (m > nodeKey->len || m > key->len) std::abort();
  return m;
}

bool shifted(const Trie_t* trie, const TrieKey_t* key, unsigned n, TrieKey_t* out) {
  *out = *key;
  return trie->ops.shift(out, n) >= 0;
}

void storeItem(Trie_t* trie, void** datum, const void* item) {
  if ((trie->flags & Trie_t::kReplace) != 0 && *datum != nullptr) {
    trie->ops.freedata(*datum);
    *datum = nullptr;
  }
  *datum = trie->ops.setdata(*datum, item);
}

// Moves a node's datum and children to a fresh node with the given fragment.
void migrateNode(TrieNode_t* from, TrieNode_t* to, const TrieKey_t& fragment) {
  // The fragment may be a reference to from->key, so it is copied here, before the caller
  // overwrites that key.
  to->key = fragment;
  to->data = from->data;
  to->count = from->count;
  std::memcpy(to->children(), from->children(), from->branches * sizeof(TrieNode_t*));
  // Clearing the source leaves one owner for each datum and child; otherwise freeNode would
  // release them twice.
  from->data = nullptr;
  from->count = 0;
  std::memset(from->children(), 0, from->branches * sizeof(TrieNode_t*));
}

TrieStatus_t addLeaf(Trie_t* trie, TrieNode_t* parent, int slot, const TrieKey_t& key,
                     const void* item) {
  TrieNode_t* leaf = allocNode(trie, parent->branches);
  if (leaf == nullptr) return kTrieFailed;
  leaf->key = key;
  leaf->data = trie->ops.setdata(nullptr, item);
  parent->children()[slot] = leaf;
  ++parent->count;
  return kTrieOk;
}

// The node keeps `kept` (its first m symbols, or nothing) and the old
// fragment's rest, with the old datum and children, moves one level down;
// with `branchKey` the item gets a sibling leaf beside it.
TrieStatus_t splitNode(Trie_t* trie, TrieNode_t* node, const TrieKey_t& kept,
                       const TrieKey_t& movedKey, const TrieKey_t* branchKey, const void* item) {
  // Each piece goes into the slot of its own first symbol. Node 1010 and new key 1001 share 10:
  // the node keeps 10, the moved rest 10 takes slot 1 and the new leaf 01 takes slot 0. Equal
  // slots would mean the common part was not the longest, so the split is refused.
  int movedSlot = slotOf(trie, &movedKey);
  int branchSlot = branchKey ? slotOf(trie, branchKey) : -1;
  if (movedSlot < 0 || (branchKey && (branchSlot < 0 || branchSlot == movedSlot)))
    return kTrieFailed;
  TrieNode_t* moved = allocNode(trie, node->branches);
  if (moved == nullptr) return kTrieFailed;
  TrieNode_t* branch = nullptr;
  if (branchKey) {
    branch = allocNode(trie, node->branches);
    if (branch == nullptr) {
      releaseNode(trie, moved);
      return kTrieFailed;
    }
  }
  // The trie's own allocations are done by now. The node stays at its address, so the parent's
  // child pointer, or trie->root, needs no update.
  migrateNode(node, moved, movedKey);
  node->children()[movedSlot] = moved;
  node->count = 1;
  node->key = kept;
  if (branch) {
    branch->key = *branchKey;
    branch->data = trie->ops.setdata(nullptr, item);
    node->children()[branchSlot] = branch;
    node->count = 2;
  } else {
    storeItem(trie, &node->data, item);
  }
  return kTrieOk;
}

// Walks down with key as the part not yet matched, a local copy it can shorten. Each turn compares
// it with one node's fragment and then stores, splits, adds a leaf or moves to a child. The trie
// is changed only by the step that ends the walk.
TrieStatus_t insertFrom(Trie_t* trie, TrieNode_t* node, TrieKey_t key, const void* item) {
  for (;;) {
    TrieKey_t match{};
    int m = commonLength(trie, &node->key, &key, &match);
    if (m < 0) return kTrieFailed;
    if (m > 0 && m == node->key.len) {
      if (m == key.len) {
        storeItem(trie, &node->data, item);
        return kTrieOk;
      }
      if (!shifted(trie, &key, static_cast<unsigned>(m), &key)) return kTrieFailed;
    } else if (m > 0) {
      TrieKey_t movedKey;
      if (!shifted(trie, &node->key, static_cast<unsigned>(m), &movedKey)) return kTrieFailed;
      // The key ends inside the fragment: inserting 10 at node 1010 leaves 10 with the item on the
      // node and moves the other 10 into its slot 1.
      if (m == key.len) return splitNode(trie, node, match, movedKey, nullptr, item);
      TrieKey_t branchKey;
      if (!shifted(trie, &key, static_cast<unsigned>(m), &branchKey)) return kTrieFailed;
      return splitNode(trie, node, match, movedKey, &branchKey, item);
    } else if (node->key.len != 0) {
      // Only the root can differ from a key in its first symbol.
      if (node != trie->root) return kTrieFailed;
      TrieKey_t empty{};
      return splitNode(trie, node, empty, node->key, &key, item);
    } else if (LogLevel(FW_LOG_TRIE) > 0) {
      Log(LOG_DEBUG, "[DEBUG(%s)] node (empty key) has %d children\n\n", LogName(FW_LOG_TRIE),
          node->count);
    }
    int slot = slotOf(trie, &key);
    if (slot < 0) return kTrieFailed;
    // The slot is chosen by the first symbol, so a child shares at least that one with the key.
    // Each further turn therefore shortens the key, and the walk ends.
    TrieNode_t* child = node->children()[slot];
    if (child == nullptr) return addLeaf(trie, node, slot, key, item);
    node = child;
  }
}

// Releases the children before the node, since their pointers lie in it. Each level below the root
// uses up at least one symbol, so the recursion is no deeper than the longest key's length plus
// one.
void freeNode(Trie_t* trie, TrieNode_t* node) {
  for (unsigned i = 0; i < node->branches; ++i) {
    TrieNode_t*& child = node->children()[i];
    if (child == nullptr) continue;
    freeNode(trie, child);
    child = nullptr;
    --node->count;
  }
  if (node->count != 0) std::abort();
  if (node->data != nullptr) trie->ops.freedata(node->data);
  if (trie->pool.block_size == 0) trie->ops.free(node);
}

bool checkOps(const TrieOps_t* ops) {
  const char* missing = nullptr;
  if (ops == nullptr)
    missing = "[ERROR] null ops\n";
  else if (ops->compare == nullptr)
    missing = "[ERROR] null key compare function\n";
  else if (ops->shift == nullptr)
    missing = "[ERROR] null key shift function\n";
  else if (ops->index == nullptr)
    missing = "[ERROR] null key index function\n";
  else if (ops->setdata == nullptr)
    missing = "[ERROR] null setdata function\n";
  else if (ops->freedata == nullptr)
    missing = "[ERROR] null freedata function\n";
  if (missing) LogError("%s", missing);
  return missing == nullptr;
}

}  // namespace

Trie_t* TrieCreate(unsigned branches, bool usePool, bool replace, const TrieOps_t* ops) {
  if (branches < 1 || branches > kMaxBranches) {
    LogError("[ERROR] bad branching factor: %u\n", branches);
    return nullptr;
  }
  if (!checkOps(ops)) return nullptr;
  auto* trie = static_cast<Trie_t*>(std::calloc(1, sizeof(Trie_t)));
  if (trie == nullptr) {
    LogError("[ERROR] failed to alloc memory for bit trie\n");
    return nullptr;
  }
  trie->ops = *ops;
  if (trie->ops.copydata == nullptr) trie->ops.copydata = refuseCopy;
  if (trie->ops.alloc == nullptr) trie->ops.alloc = systemAlloc;
  if (trie->ops.free == nullptr) trie->ops.free = systemFree;
  if (replace) trie->flags |= Trie_t::kReplace;
  if (usePool)
    trie->pool.block_size =
        static_cast<uint32_t>(kNodesPerBlock * nodeSize(branches) + sizeof(TriePoolBlock_t));
  trie->root = allocNode(trie, branches);
  if (trie->root == nullptr) {
    LogError("[ERROR] failed to alloc memory for root node\n");
    // With a pool the root fails only when no block was obtained, so there is no block to release
    // here.
    std::free(trie);
    return nullptr;
  }
  if (LogLevel(FW_LOG_TRIE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] created trie %p\n", LogName(FW_LOG_TRIE), static_cast<void*>(trie));
  return trie;
}

void TrieDestroy(Trie_t* trie) {
  if (trie == nullptr) return;
  if (trie->rootData != nullptr) trie->ops.freedata(trie->rootData);
  freeNode(trie, trie->root);
  // Blocks go last because freeNode still reads the nodes inside them, and next is read before its
  // block is freed.
  while (TriePoolBlock_t* block = trie->pool.head) {
    trie->pool.head = block->next;
    if (LogLevel(FW_LOG_TRIE) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] free pool block %p\n\n", LogName(FW_LOG_TRIE),
          static_cast<void*>(block));
    trie->ops.free(block);
  }
  if (LogLevel(FW_LOG_TRIE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] deleted trie %p\n", LogName(FW_LOG_TRIE), static_cast<void*>(trie));
  std::free(trie);
}

TrieStatus_t TrieInsert(Trie_t* trie, const TrieKey_t* key, const void* item) {
  if (trie == nullptr || key == nullptr) return kTrieFailed;
  if (key->len == 0) {
    if (LogLevel(FW_LOG_TRIE) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] insert data to trie root: [%p, %p, %p]\n\n", LogName(FW_LOG_TRIE),
          static_cast<void*>(trie), trie->rootData, item);
    storeItem(trie, &trie->rootData, item);
    return kTrieOk;
  }
  if (slotOf(trie, key) < 0) return kTrieFailed;
  TrieNode_t* root = trie->root;
  // An empty fragment and no children mean that no key has reached the nodes yet. The whole first
  // key becomes the root's fragment; a later key that differs in its first symbol makes insertFrom
  // split the root and leave it an empty one.
  if (root->key.len == 0 && root->count == 0) {
    root->key = *key;
    storeItem(trie, &root->data, item);
    return kTrieOk;
  }
  return insertFrom(trie, root, *key, item);
}

// A branching node the trie made itself holds no datum: its key is not stored.
TrieStatus_t TrieFind(Trie_t* trie, const TrieKey_t* key, bool exactOnly, void* context) {
  if (trie == nullptr || key == nullptr) return kTrieFailed;
  static const TrieKey_t kEmpty{};
  if (!exactOnly || key->len == 0) trie->ops.copydata(&kEmpty, trie->rootData, context);
  if (key->len == 0) return trie->rootData != nullptr ? kTrieOk : kTrieFailed;
  if (slotOf(trie, key) < 0) return kTrieFailed;
  TrieKey_t rest = *key;
  const TrieNode_t* node = trie->root;
  for (;;) {
    if (node->key.len != 0) {
      TrieKey_t match{};
      int m = commonLength(trie, &node->key, &rest, &match);
      // This covers -1 too. A fragment that is not matched whole is no prefix of the key, and
      // neither is anything below it.
      if (m != node->key.len) return kTrieFailed;
      if (m == rest.len) {
        trie->ops.copydata(&rest, node->data, context);
        return node->data != nullptr ? kTrieOk : kTrieFailed;
      }
      // copydata receives this node's fragment, not the full key down from the root.
      if (!exactOnly) trie->ops.copydata(&node->key, node->data, context);
      if (!shifted(trie, &rest, static_cast<unsigned>(m), &rest)) return kTrieFailed;
    }
    int slot = slotOf(trie, &rest);
    if (slot < 0) return kTrieFailed;
    node = node->children()[slot];
    if (node == nullptr) return kTrieFailed;
  }
}

}  // namespace QrelFirewall
