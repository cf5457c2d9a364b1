/*
 * Supplies the callbacks by which a trie keeps a vector of item pointers as a key's datum. Append
 * builds the vector, visit copies it into a collecting queue passed as context, and free deletes
 * the vector but not the items. Two tables pair these with bit or letter key functions.
 */
#include "trie/QrelTrieQueue.h"

#include <algorithm>
#include <cstdlib>

#include "support/QrelFWLog.h"
#include "trie/QrelTrieKeys.h"

namespace QrelFirewall {

void* TrieQueueAppend(void* queue, const void* item) {
  auto* items = static_cast<TrieQueue_t*>(queue);
  if (items == nullptr) items = new TrieQueue_t;
  // Compares pointers, not contents, so equal items at different addresses both stay.
  if (std::find(items->begin(), items->end(), item) != items->end()) {
    if (LogLevel(FW_LOG_TRIE) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] insert duplicate pointer %p into queue %p\n\n",
          LogName(FW_LOG_TRIE), item, static_cast<void*>(items));
    return items;
  }
  items->push_back(item);
  return items;
}

void TrieQueueFree(void* queue) {
  delete static_cast<TrieQueue_t*>(queue);
}

int StrTrieVisit(const TrieKey_t* key, void* queue, void* context) {
  // Refuses an overlong key before the context queue changes.
  if (key->len > TrieKey_t::kDataSize) return -1;
  return BitTrieVisit(key, queue, context);
}

int BitTrieVisit(const TrieKey_t* key, void* queue, void* context) {
  if (queue != nullptr && context != nullptr) {
    const auto* items = static_cast<const TrieQueue_t*>(queue);
    auto* into = static_cast<TrieQueue_t*>(context);
    // Unlike append, this skips the duplicate check: an item queued at two visited keys lands
    // twice.
    into->insert(into->end(), items->begin(), items->end());
  }
  return key->len;
}

void* TrieSetDataDirect(void*, const void* item) {
  return const_cast<void*>(item);
}

void TrieFreeDataDirect(void* datum) {
  std::free(datum);
}

TrieOps_t BitTrieQueueOps() {
  return {nullptr,           nullptr,         BitTrieVisit,    TrieQueueAppend, TrieQueueFree,
          BitTrieKeyCompare, BitTrieKeyIndex, BitTrieKeyShift, BitTrieKeyString};
}

TrieOps_t StrTrieQueueOps() {
  return {nullptr,           nullptr,         StrTrieVisit,    TrieQueueAppend, TrieQueueFree,
          StrTrieKeyCompare, StrTrieKeyIndex, StrTrieKeyShift, StrTrieKeyString};
}

}  // namespace QrelFirewall
