// Data operations for tries whose datum is a queue: the items inserted at a
// key, in insertion order, each once.
#pragma once

#include <vector>

#include "trie/QrelTrie.h"

namespace QrelFirewall {

typedef std::vector<const void*> TrieQueue_t;

// setdata: appends the item to the queue (a new one for null) unless present.
void* TrieQueueAppend(void* queue, const void* item);
// freedata: deletes the queue.
void TrieQueueFree(void* queue);
// copydata of letter tries: appends the queue's items to the context queue;
// -1 for a key longer than 16 letters, else its length.
int StrTrieVisit(const TrieKey_t* key, void* queue, void* context);
// copydata of bit tries with queue data.
int BitTrieVisit(const TrieKey_t* key, void* queue, void* context);
// setdata that puts the item in place of the datum; the old datum stays the
// caller's.
void* TrieSetDataDirect(void* datum, const void* item);
// freedata of data from malloc.
void TrieFreeDataDirect(void* datum);

// Operation tables of bit and letter tries with queue data.
TrieOps_t BitTrieQueueOps();
TrieOps_t StrTrieQueueOps();

}  // namespace QrelFirewall
