// Parameter lists: creation, growth, adding, removing and copying entries.
#include "zuksysinfo/KiqParams.h"

#include <cstdlib>
#include <cstring>

#include "KiqBlockAccess.h"

using namespace KiqLayout;
using namespace KiqBlock;

// Lists, type definitions and the remap table take their memory through this pair of hooks. Swap
// both together and before anything is allocated, since memory from one allocator must not reach
// another's free function.
void* (*kiqAllocFunc)(size_t size) = std::malloc;
void (*kiqFreeFunc)(void* ptr) = std::free;

namespace {

// Sizes and the end of the entry table are stored in 32-bit header fields, so a whole block has to
// stay within that range.
constexpr uint64_t kMaxBlock = 0xFFFFFFFFull;

// The layout is header, then entry table, then inline data. The sum is 64-bit so that a huge
// capacity shows up as too large instead of wrapping.
uint64_t blockSizeFor(uint64_t capacity, uint64_t dataBytes) {
  return kHeaderSize + kEntrySize * capacity + dataBytes;
}

bool isInline(const uint8_t* block, const uint8_t* entry) {
  // An inline entry names its own block as data base, while a separate buffer has its own address
  // there. This test therefore has to be given the block that the stored base refers to.
  return get32(entry, kKind) == kKindData && get64(entry, kDataBase) == addressOf(block) &&
         get32(entry, kDataLength) > 0;
}

// Moves every inline data area of `from` into a new block of `newCapacity`
// entries; separate buffers stay where they are.  Null when out of memory.
uint8_t* regrow(const uint8_t* from, uint32_t newCapacity) {
  // This is the end of the old entry table, which is also where the old inline area starts.
  const uint32_t oldEntries = get32(from, kEntriesSize);
  const uint32_t inlineCap = get32(from, kInlineCapacity);
  const uint64_t newEntries = kHeaderSize + uint64_t{kEntrySize} * newCapacity;
  if (newEntries + inlineCap > kMaxBlock) return nullptr;
  auto* to = static_cast<uint8_t*>(kiqAllocFunc(newEntries + inlineCap));
  if (to == nullptr) return nullptr;
  std::memset(to, 0, newEntries + inlineCap);
  // The header is copied whole, then the fields that depend on capacity or address are corrected
  // below. The old block is left untouched, and the caller frees it.
  std::memcpy(to, from, kHeaderSize);
  const uint32_t count = get32(from, kCount);
  std::memcpy(to + kHeaderSize, from + kHeaderSize, uint64_t{kEntrySize} * count);
  if (inlineCap > 0) std::memcpy(to + newEntries, from + oldEntries, inlineCap);
  // The inline area moves by the growth of the entry table. Going from capacity 2 to 4, each
  // inline offset rises by 2 * kEntrySize.
  const int64_t shift = static_cast<int64_t>(newEntries) - oldEntries;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = entryAt(to, i);
    // The check uses the old block because the stored bases still hold its address at this point.
    // Entries with separate buffers keep their base and offset.
    if (!isInline(from, entryAt(from, i))) continue;
    put64(e, kDataBase, addressOf(to));
    put64(e, kDataOffset, get64(e, kDataOffset) + shift);
  }
  put32(to, kCapacity, newCapacity);
  put32(to, kEntriesSize, static_cast<uint32_t>(newEntries));
  put64(to, kBase, addressOf(to));
  // A next-free offset of 0 means the list has no inline area, so it must stay 0 rather than be
  // shifted.
  if (get64(from, kNextFree) != 0) put64(to, kNextFree, get64(from, kNextFree) + shift);
  return to;
}

// Makes room for one entry at the end or (prepend) at the front; returns the
// new entry, zeroed, with the count raised.
KIQ_Status openSlot(KiqParamHandle h, bool prepend, uint8_t** slot) {
  // Growth may replace h->block, so block and entry pointers taken before this call must not be
  // used after it.
  uint8_t* block = h->block;
  // An instance list counts the new instance before the room check, so a
  // refused add still tells how many instances were offered.
  if (get32(block, kType) == kListInstance) put32(block, kInstances, get32(block, kInstances) + 1);
  uint32_t count = get32(block, kCount);
  uint32_t capacity = get32(block, kCapacity);
  // A fixed list is refused here, while others double: 0 becomes 1, then 2, 4, 8. The doubling is
  // done in 64 bits so it cannot wrap before the size check.
  if (count >= capacity) {
    if (get8(block, kFlags) & kFlagFixed) return KIQ_LIMIT_EXCEEDED;
    uint64_t wanted = capacity == 0 ? 1 : uint64_t{capacity} * 2;
    if (blockSizeFor(wanted, get32(block, kInlineCapacity)) > kMaxBlock) return KIQ_LIMIT_EXCEEDED;
    uint8_t* grown = regrow(block, static_cast<uint32_t>(wanted));
    if (grown == nullptr) return KIQ_NO_MEMORY;
    // The old block is released only after the new one is complete, so running out of memory
    // leaves the list's entries as they were.
    kiqFreeFunc(block);
    h->block = block = grown;
  }
  // One free slot is guaranteed by now, so all entries can move up by one. Inline data stays put,
  // because its offsets count from the start of the block and not from the entry.
  if (prepend) std::memmove(entryAt(block, 1), entryAt(block, 0), uint64_t{kEntrySize} * count);
  uint8_t* e = prepend ? entryAt(block, 0) : entryAt(block, count);
  std::memset(e, 0, kEntrySize);
  put32(block, kCount, count + 1);
  *slot = e;
  return KIQ_OK;
}

// Undoes openSlot after a failed data add.
void closeSlot(KiqParamHandle h, bool prepend) {
  uint8_t* block = h->block;
  uint32_t count = get32(block, kCount) - 1;
  if (prepend) std::memmove(entryAt(block, 0), entryAt(block, 1), uint64_t{kEntrySize} * count);
  std::memset(entryAt(block, count), 0, kEntrySize);
  put32(block, kCount, count);
  if (get32(block, kType) == kListInstance) put32(block, kInstances, get32(block, kInstances) - 1);
}

// Stores `length` bytes as the data of entry `e` of `h`'s block.
KIQ_Status attachData(KiqParamHandle h, uint8_t* e, const void* data, uint32_t length) {
  uint8_t* block = h->block;
  put32(e, kKind, kKindData);
  put64(e, kInt, 0);
  put32(e, kDataLength, length);
  const uint32_t used = get32(block, kDataUsed);
  const uint32_t inlineCap = get32(block, kInlineCapacity);
  const uint64_t nextFree = get64(block, kNextFree);
  const uint64_t inlineEnd = uint64_t{get32(block, kEntriesSize)} + inlineCap;
  uint8_t* dst;
  // The used total also counts separate buffers. With 100 inline bytes, a 150-byte piece goes to
  // its own buffer and raises the total to 150, so a later 10-byte piece also gets its own buffer.
  if (inlineCap == 0 || nextFree + length > inlineEnd || uint64_t{used} + length > inlineCap) {
    if (get8(block, kFlags) & kFlagInlineOnly) {
      put32(e, kKind, kKindInt);
      put32(e, kDataLength, 0);
      return KIQ_INLINE_DATA_FULL;
    }
    // At least one byte is requested, because malloc may return null for size 0 and that would
    // look like a lack of memory.
    dst = static_cast<uint8_t*>(kiqAllocFunc(length == 0 ? 1 : length));
    if (dst == nullptr) return KIQ_NO_MEMORY;
    put64(e, kDataBase, addressOf(dst));
    put64(e, kDataOffset, 0);
  } else {
    dst = block + nextFree;
    put64(e, kDataBase, addressOf(block));
    // The offset counts from the start of the block, not from the start of the inline area, which
    // is why regrow has to shift it.
    put64(e, kDataOffset, nextFree);
    put64(block, kNextFree, nextFree + length);
  }
  put32(block, kDataUsed, used + length);
  if (length > 0) std::memcpy(dst, data, length);
  return KIQ_OK;
}

// It does not check the handle, so callers do that first. The slot is opened before the data is
// stored, and closeSlot takes it back if storing fails.
KIQ_Status addData(KiqParamHandle h, bool prepend, const void* data, uint32_t length) {
  uint8_t* e = nullptr;
  KIQ_Status st = openSlot(h, prepend, &e);
  if (st != KIQ_OK) return st;
  st = attachData(h, e, data, length);
  if (st != KIQ_OK) closeSlot(h, prepend);
  return st;
}

KIQ_Status addInt(KiqParamHandle h, bool prepend, int64_t value) {
  if (h == nullptr || h->block == nullptr) return KIQ_BAD_ARGUMENT;
  uint8_t* e = nullptr;
  KIQ_Status st = openSlot(h, prepend, &e);
  if (st != KIQ_OK) return st;
  // openSlot has already zeroed the slot, so the data fields need no reset here.
  put32(e, kKind, kKindInt);
  put64(e, kInt, static_cast<uint64_t>(value));
  return KIQ_OK;
}

KIQ_Status addString(KiqParamHandle h, bool prepend, const char* text) {
  if (h == nullptr || h->block == nullptr || text == nullptr) return KIQ_BAD_ARGUMENT;
  // The terminating zero is stored too and counts towards the limit, so a string may have at most
  // kMaxStringData - 1 characters.
  size_t len = std::strlen(text) + 1;
  if (len > kMaxStringData) return KIQ_LIMIT_EXCEEDED;
  return addData(h, prepend, text, static_cast<uint32_t>(len));
}

}  // namespace

namespace KiqBlock {

// Takes away entry i's data, keeping the entry: frees a separate buffer, or
// closes the gap in the inline area.
void dropEntryData(uint8_t* block, uint32_t index) {
  uint8_t* e = entryAt(block, index);
  if (get32(e, kKind) != kKindData) return;
  const uint32_t len = get32(e, kDataLength);
  // The total covers inline and separate data alike, so it is lowered before the two cases part.
  put32(block, kDataUsed, get32(block, kDataUsed) - len);
  if (isInline(block, e)) {
    const uint64_t off = get64(e, kDataOffset);
    const uint64_t nextFree = get64(block, kNextFree);
    // Everything behind the removed piece slides down. With pieces at offsets 200 (10 bytes) and
    // 210 (5 bytes) and next free at 215, dropping the first moves 5 bytes to 200, and next free
    // becomes 205.
    std::memmove(block + off, block + off + len, nextFree - off - len);
    const uint32_t count = get32(block, kCount);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* o = entryAt(block, i);
      if (i == index || !isInline(block, o)) continue;
      // Only pieces that lay behind the gap have moved. Entry order does not tell which ones,
      // since prepended entries have later data, so the offsets are compared.
      if (get64(o, kDataOffset) > off) put64(o, kDataOffset, get64(o, kDataOffset) - len);
    }
    put64(block, kNextFree, nextFree - len);
  } else {
    kiqFreeFunc(pointerOf(get64(e, kDataBase)));
  }
  // The entry is left as an integer entry without data, so that a second drop does nothing and
  // KiqParam_SetString can fill it again.
  put32(e, kKind, kKindInt);
  put64(e, kDataBase, 0);
  put64(e, kDataOffset, 0);
  put32(e, kDataLength, 0);
}

// Removing from the end means no entries have to be shifted. The handle must have a block, and the
// block keeps its capacity for reuse.
void emptyList(KiqParamHandle h) {
  while (KiqParam_Count(h) > 0) KiqParam_RemoveLast(h);
  uint8_t* b = h->block;
  // Refused adds also raise the instance count, so it can be above zero even when the last entry
  // is gone.
  put32(b, kInstances, 0);
  put32(b, kDataUsed, 0);
  const uint32_t inlineCap = get32(b, kInlineCapacity);
  put64(b, kNextFree, inlineCap != 0 ? get32(b, kEntriesSize) : 0);
}

}  // namespace KiqBlock

KiqParamHandle KiqParam_Create(uint32_t type, uint32_t capacity, uint32_t dataBytes,
                               uint8_t flags) {
  // Inline data is reachable only through entries, so a data area without entries is refused.
  if (dataBytes != 0 && capacity == 0) return nullptr;
  // Small growable lists without inline data are raised to the default capacity. Fixed lists and
  // lists with a data area keep exactly the capacity asked for.
  if (!(flags & kFlagFixed) && dataBytes == 0 && capacity < kDefaultCapacity)
    capacity = kDefaultCapacity;
  const uint64_t size = blockSizeFor(capacity, dataBytes);
  if (size > kMaxBlock) return nullptr;
  auto* h = static_cast<KiqParamHandle>(kiqAllocFunc(sizeof(KiqParamList)));
  if (h == nullptr) return nullptr;
  auto* block = static_cast<uint8_t*>(kiqAllocFunc(size));
  if (block == nullptr) {
    kiqFreeFunc(h);
    return nullptr;
  }
  std::memset(block, 0, size);
  // The 32-bit sum cannot wrap, because the full block size was checked against kMaxBlock above.
  const uint32_t entriesSize = kHeaderSize + kEntrySize * capacity;
  put32(block, kType, type);
  put8(block, kFlags, flags & (kFlagFixed | kFlagInlineOnly));
  put32(block, kCapacity, capacity);
  put32(block, kEntriesSize, entriesSize);
  put32(block, kInlineCapacity, dataBytes);
  // Inline data starts right behind the entry table. Without a data area the offset is 0, which
  // regrow and emptyList preserve.
  put64(block, kNextFree, dataBytes != 0 ? entriesSize : 0);
  put64(block, kBase, addressOf(block));
  h->block = block;
  return h;
}

KiqParamHandle KiqParam_New(uint32_t type, uint32_t capacity) {
  return KiqParam_Create(type, capacity, 0, 0);
}

KiqParamHandle KiqParam_NewWithData(uint32_t type, uint32_t capacity, uint32_t dataBytes) {
  return KiqParam_Create(type, capacity, dataBytes, 0);
}

// Separate buffers are found through the entries, so they are freed before the block, and the
// handle goes last. Inline data disappears with the block.
KIQ_Status KiqParam_Destroy(KiqParamHandle h) {
  if (h == nullptr) return KIQ_BAD_ARGUMENT;
  if (h->block != nullptr) {
    const uint32_t count = get32(h->block, kCount);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = entryAt(h->block, i);
      if (get32(e, kKind) == kKindData && !isInline(h->block, e) && get64(e, kDataBase) != 0)
        kiqFreeFunc(pointerOf(get64(e, kDataBase)));
    }
    kiqFreeFunc(h->block);
  }
  kiqFreeFunc(h);
  return KIQ_OK;
}

KIQ_Status KiqParam_AddInt(KiqParamHandle h, int64_t value) {
  return addInt(h, false, value);
}

KIQ_Status KiqParam_PrependInt(KiqParamHandle h, int64_t value) {
  return addInt(h, true, value);
}

KIQ_Status KiqParam_AddString(KiqParamHandle h, const char* text) {
  return addString(h, false, text);
}

KIQ_Status KiqParam_PrependString(KiqParamHandle h, const char* text) {
  return addString(h, true, text);
}

// Stores the total length, including the final zero, as an integer entry, followed by data entries
// of at most kMaxStringData bytes. A total of 2 * kMaxStringData + 5 gives the integer, two full
// pieces and one of 5 bytes. Only the last piece ends in a zero.
KIQ_Status KiqParam_AddLongString(KiqParamHandle h, const char* text) {
  if (h == nullptr || h->block == nullptr || text == nullptr) return KIQ_BAD_ARGUMENT;
  const size_t total = std::strlen(text) + 1;
  if (total > 0xFFFFFFFFu) return KIQ_LIMIT_EXCEEDED;
  KIQ_Status st = KiqParam_AddInt(h, static_cast<int64_t>(total));
  for (size_t done = 0; st == KIQ_OK && done < total;) {
    uint32_t piece =
        static_cast<uint32_t>(total - done > kMaxStringData ? kMaxStringData : total - done);
    st = addData(h, false, text + done, piece);
    done += piece;
  }
  return st;
}

KIQ_Status KiqParam_Remove(KiqParamHandle h, uint32_t index) {
  if (h == nullptr || h->block == nullptr) return KIQ_BAD_ARGUMENT;
  uint8_t* block = h->block;
  const uint32_t count = get32(block, kCount);
  if (index >= count) return KIQ_BAD_ARGUMENT;
  // This must come before the entries are shifted, because the entry is what leads to its data.
  dropEntryData(block, index);
  std::memmove(entryAt(block, index), entryAt(block, index + 1),
               uint64_t{kEntrySize} * (count - index - 1));
  // The last slot is now a duplicate of its neighbour or the removed entry itself, so it is
  // cleared to leave no stale data pointer.
  std::memset(entryAt(block, count - 1), 0, kEntrySize);
  put32(block, kCount, count - 1);
  if (get32(block, kType) == kListInstance && get32(block, kInstances) > 0)
    put32(block, kInstances, get32(block, kInstances) - 1);
  return KIQ_OK;
}

KIQ_Status KiqParam_RemoveLast(KiqParamHandle h) {
  if (h == nullptr || h->block == nullptr) return KIQ_BAD_ARGUMENT;
  const uint32_t count = get32(h->block, kCount);
  if (count == 0) return KIQ_LIMIT_EXCEEDED;
  return KiqParam_Remove(h, count - 1);
}

// Copies the entries from index `from` to the end into a new list and leaves the source unchanged.
// An index equal to the count gives a list without entries; a larger one gives null.
KiqParamHandle KiqParam_CopyGrow(KiqParamHandle h, uint32_t from, uint32_t extraEntries,
                                 uint32_t extraData) {
  if (h == nullptr || h->block == nullptr) return nullptr;
  const uint8_t* src = h->block;
  const uint32_t count = get32(src, kCount);
  if (from > count) return nullptr;
  // Inline and separate data are both added up, so the copy can hold all of it inline with
  // extraData bytes to spare.
  uint64_t data = extraData;
  for (uint32_t i = from; i < count; ++i) {
    const uint8_t* e = entryAt(src, i);
    if (get32(e, kKind) == kKindData) data += get32(e, kDataLength);
  }
  const uint64_t entries = uint64_t{count - from} + extraEntries;
  if (entries > 0xFFFFFFFFu || data > 0xFFFFFFFFu) return nullptr;
  // Only the fixed flag is carried over. A fixed copy can still take extraEntries more entries
  // before it is full.
  const uint8_t flags = get8(src, kFlags) & kFlagFixed;
  KiqParamHandle copy = KiqParam_Create(get32(src, kType), static_cast<uint32_t>(entries),
                                        static_cast<uint32_t>(data), flags);
  if (copy == nullptr) return nullptr;
  for (uint32_t i = from; i < count; ++i) {
    const uint8_t* e = entryAt(src, i);
    uint8_t* slot = nullptr;
    KIQ_Status st = openSlot(copy, false, &slot);
    if (st == KIQ_OK && get32(e, kKind) == kKindData)
      st = attachData(copy, slot, KiqParam_EntryData(e), get32(e, kDataLength));
    else if (st == KIQ_OK)
      put64(slot, kInt, get64(e, kInt));
    if (st != KIQ_OK) {
      // Destroying the partial copy also frees what earlier rounds stored, so the caller gets
      // either a complete list or null.
      KiqParam_Destroy(copy);
      return nullptr;
    }
  }
  if (get32(src, kType) == kListInstance)
    put32(copy->block, kInstances, get32(copy->block, kCount));
  return copy;
}

KiqParamHandle KiqParam_Copy(KiqParamHandle h, uint32_t from) {
  return KiqParam_CopyGrow(h, from, 0, 0);
}

// Only an entry that entryForRead accepts as an integer is overwritten; otherwise its status is
// returned and nothing changes.
KIQ_Status KiqParam_SetInt(KiqParamHandle h, uint32_t index, uint64_t value) {
  uint8_t* e = nullptr;
  KIQ_Status st = entryForRead(h, index, kKindInt, &e);
  if (st != KIQ_OK) return st;
  put64(e, kInt, value);
  return KIQ_OK;
}

KIQ_Status KiqParam_SetString(KiqParamHandle h, uint32_t index, const char* text) {
  if (h == nullptr || h->block == nullptr || text == nullptr) return KIQ_BAD_ARGUMENT;
  if (index >= get32(h->block, kCount)) return KIQ_INDEX_BEYOND_COUNT;
  const size_t len = std::strlen(text);
  if (len > kMaxStringData - 1) return KIQ_LIMIT_EXCEEDED;
  // The new text is copied before the old data is dropped. A failed allocation then leaves the
  // entry intact, and `text` may even point into the data being replaced.
  auto* copy = static_cast<uint8_t*>(kiqAllocFunc(len + 1));
  if (copy == nullptr) return KIQ_NO_MEMORY;
  std::memcpy(copy, text, len + 1);
  dropEntryData(h->block, index);
  uint8_t* e = entryAt(h->block, index);
  put32(e, kKind, kKindData);
  put64(e, kInt, 0);
  put64(e, kDataBase, addressOf(copy));
  put64(e, kDataOffset, 0);
  put32(e, kDataLength, static_cast<uint32_t>(len + 1));
  // dropEntryData has already subtracted the old length, so only the new one is added.
  put32(h->block, kDataUsed, get32(h->block, kDataUsed) + static_cast<uint32_t>(len + 1));
  return KIQ_OK;
}
