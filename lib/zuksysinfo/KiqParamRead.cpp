// Parameter lists: reading entries, comparing, accessors, reply checks.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "KiqBlockAccess.h"
#include "zuksysinfo/KiqParams.h"

using namespace KiqLayout;
using namespace KiqBlock;

namespace {

// Reads parameter lists straight from their blocks. An integer entry holds its value in place,
// while a data entry holds a base, an offset and a length that lead to its bytes. The typed
// getters go through entryForRead with the kind they expect and write their output only on
// success; the searches and the long-string reader walk the entries themselves.
// KiqParam_ValidateReply compares a block the kernel has rewritten with the shape it had before
// the call.
KIQ_Status readInt(KiqParamHandle h, uint32_t index, uint64_t* value) {
  uint8_t* e = nullptr;
  KIQ_Status st = entryForRead(h, index, kKindInt, &e);
  if (st == KIQ_OK) *value = get64(e, kInt);
  return st;
}

// The text of a data entry when it ends with its NUL, else null.
const char* terminatedText(const uint8_t* e) {
  const uint32_t len = get32(e, kDataLength);
  const uint8_t* data = KiqParam_EntryData(e);
  if (len == 0 || data == nullptr || data[len - 1] != 0) return nullptr;
  return reinterpret_cast<const char*>(data);
}

}  // namespace

// The base is an address stored as an integer, and 0 stands for no data. With the block's own
// address as base, offset 300 means byte 300 of the block.
const uint8_t* KiqParam_EntryData(const uint8_t* entry) {
  uint64_t base = get64(entry, kDataBase);
  if (base == 0) return nullptr;
  return static_cast<const uint8_t*>(pointerOf(base)) + get64(entry, kDataOffset);
}

// Checked against the count, not the capacity, so a slot that is allocated but not filled gives
// null.
const uint8_t* KiqParam_Entry(KiqParamHandle h, uint32_t index) {
  if (h == nullptr || h->block == nullptr || index >= get32(h->block, kCount)) return nullptr;
  return entryAt(h->block, index);
}

// Reinterprets the stored bits: 0xFFFFFFFFFFFFFFFF reads as -1.
KIQ_Status KiqParam_GetInt64(KiqParamHandle h, uint32_t index, int64_t* out) {
  if (out == nullptr) return KIQ_BAD_ARGUMENT;
  uint64_t v = 0;
  KIQ_Status st = readInt(h, index, &v);
  if (st == KIQ_OK) *out = static_cast<int64_t>(v);
  return st;
}

namespace {

// An integer entry that must fit the caller's width.
template <typename T>
KIQ_Status readNarrow(KiqParamHandle h, uint32_t index, T* out) {
  if (out == nullptr) return KIQ_BAD_ARGUMENT;
  uint64_t v = 0;
  KIQ_Status st = readInt(h, index, &v);
  if (st != KIQ_OK) return st;
  // The comparison is unsigned, so a stored negative value is refused as too large. For uint8_t,
  // 255 passes, while 256 gives KIQ_BAD_ARGUMENT instead of being cut to 0.
  if (v > std::numeric_limits<T>::max()) return KIQ_BAD_ARGUMENT;
  *out = static_cast<T>(v);
  return KIQ_OK;
}

}  // namespace

KIQ_Status KiqParam_GetU32(KiqParamHandle h, uint32_t index, uint32_t* out) {
  return readNarrow(h, index, out);
}

KIQ_Status KiqParam_GetU16(KiqParamHandle h, uint32_t index, uint16_t* out) {
  return readNarrow(h, index, out);
}

KIQ_Status KiqParam_GetU8(KiqParamHandle h, uint32_t index, uint8_t* out) {
  return readNarrow(h, index, out);
}

// Keeps the low 32 bits without a range check, unlike KiqParam_GetU32: 0x100000002 reads as 2, and
// a stored -1 as 0xFFFFFFFF.
KIQ_Status KiqParam_GetRawU32(KiqParamHandle h, uint32_t index, uint32_t* out) {
  if (out == nullptr) return KIQ_BAD_ARGUMENT;
  uint64_t v = 0;
  KIQ_Status st = readInt(h, index, &v);
  if (st == KIQ_OK) *out = static_cast<uint32_t>(v);
  return st;
}

// Hands out a pointer to the entry's own bytes, not a copy, so it is good only while the list
// keeps that data. Data that does not end with a NUL is refused as KIQ_WRONG_KIND.
KIQ_Status KiqParam_GetString(KiqParamHandle h, uint32_t index, const char** out) {
  if (out == nullptr) return KIQ_BAD_ARGUMENT;
  uint8_t* e = nullptr;
  KIQ_Status st = entryForRead(h, index, kKindData, &e);
  if (st != KIQ_OK) return st;
  const char* text = terminatedText(e);
  if (text == nullptr) return KIQ_WRONG_KIND;
  *out = text;
  return KIQ_OK;
}

// A long string spans several entries: an integer with the total length, then data pieces that are
// full except for the last. A total of kMaxStringData + 10 needs one piece of exactly
// kMaxStringData bytes, then one of at most 10 that ends with its NUL. On success nextIndex is the
// first entry after the string.
KIQ_Status KiqParam_GetLongString(KiqParamHandle h, uint32_t index, uint32_t bufSize,
                                  uint32_t* nextIndex, char* buf) {
  if (h == nullptr || h->block == nullptr || buf == nullptr || nextIndex == nullptr)
    return KIQ_BAD_ARGUMENT;
  const uint32_t count = get32(h->block, kCount);
  // The length entry must come before the last entry (no wrap at the top).
  if (index >= count || index + 1 >= count) return KIQ_BAD_ARGUMENT;
  const uint8_t* head = entryAt(h->block, index);
  if (get32(head, kKind) != kKindInt) return KIQ_BAD_ARGUMENT;
  const uint64_t total = get64(head, kInt);
  // With the total within the buffer and each piece within what remains of the total, the copy
  // below stays inside buf.
  if (total > bufSize) return KIQ_LIMIT_EXCEEDED;
  uint64_t done = 0;
  uint32_t i = index + 1;
  for (; i < count && done < total; ++i) {
    const uint8_t* e = entryAt(h->block, i);
    if (get32(e, kKind) != kKindData) return KIQ_BAD_ARGUMENT;
    const uint32_t len = get32(e, kDataLength);
    const uint64_t remaining = total - done;
    if (remaining > kMaxStringData) {
      if (len != kMaxStringData) return KIQ_BAD_ARGUMENT;
    } else {
      // The last piece: a string that ends with its NUL within what remains.
      if (terminatedText(e) == nullptr || len > remaining) return KIQ_BAD_ARGUMENT;
    }
    std::memcpy(buf + done, KiqParam_EntryData(e), len);
    done += len;
  }
  // A list that ends before the length is used up would leave the caller an
  // unterminated text: refused rather than reported as read.
  if (done < total) return KIQ_BAD_ARGUMENT;
  *nextIndex = i;
  return KIQ_OK;
}

// A null list counts as 0 entries, so its block is not touched. The value is compared by bit
// pattern, which also finds negative numbers.
bool KiqParam_FindInt(KiqParamHandle h, int64_t value) {
  const uint32_t count = KiqParam_Count(h);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entryAt(h->block, i);
    if (get32(e, kKind) == kKindInt && get64(e, kInt) == static_cast<uint64_t>(value)) return true;
  }
  return false;
}

bool KiqParam_FindString(KiqParamHandle h, const char* text) {
  if (text == nullptr) return false;
  const uint32_t count = KiqParam_Count(h);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entryAt(h->block, i);
    if (get32(e, kKind) != kKindData) continue;
    // Data without a closing NUL is passed over, since strcmp would read beyond its end.
    const char* t = terminatedText(e);
    if (t != nullptr && std::strcmp(t, text) == 0) return true;
  }
  return false;
}

// Kinds are compared first, then lengths, then contents. The length test comes before the data
// pointers are looked at, so two empty data entries are equal even when neither has a base.
bool KiqParam_EntriesEqual(const uint8_t* a, const uint8_t* b) {
  if (a == nullptr || b == nullptr) return false;
  const uint32_t kind = get32(a, kKind);
  if (kind != get32(b, kKind)) return false;
  if (kind == kKindInt) return get64(a, kInt) == get64(b, kInt);
  const uint32_t len = get32(a, kDataLength);
  if (len != get32(b, kDataLength)) return false;
  if (len == 0) return true;
  const auto* da = reinterpret_cast<const char*>(KiqParam_EntryData(a));
  const auto* db = reinterpret_cast<const char*>(KiqParam_EntryData(b));
  if (da == nullptr || db == nullptr) return false;
  return std::strncmp(da, db, len) == 0;
}

uint32_t KiqParam_Count(KiqParamHandle h) {
  return h && h->block ? get32(h->block, kCount) : 0;
}

uint32_t KiqParam_Capacity(KiqParamHandle h) {
  return h && h->block ? get32(h->block, kCapacity) : 0;
}

uint32_t KiqParam_Type(KiqParamHandle h) {
  return h && h->block ? get32(h->block, kType) : 0;
}

uint32_t KiqParam_InstanceCount(KiqParamHandle h) {
  return h && h->block ? get32(h->block, kInstances) : 0;
}

// The entries size already includes the header, so this is header, entry table and data together:
// an entries size of 200 with 40 bytes of data gives 240.
uint32_t KiqParam_UsedSize(KiqParamHandle h) {
  return h && h->block ? get32(h->block, kDataUsed) + get32(h->block, kEntriesSize) : 0;
}

// Takes the larger of data used and inline capacity: with 100 bytes used and an inline capacity of
// 64, it adds 100 to the entries size.
uint32_t KiqParam_AllocSize(KiqParamHandle h) {
  if (h == nullptr || h->block == nullptr) return 0;
  uint32_t used = get32(h->block, kDataUsed);
  uint32_t cap = get32(h->block, kInlineCapacity);
  return (used > cap ? used : cap) + get32(h->block, kEntriesSize);
}

// Packed means the next free byte directly follows the used data. With an entries size of 200 and
// 40 bytes used, a next free of 240 is packed and 260 is not. A list without data counts as packed
// whatever its next free byte. The sum is done in 64 bits so that it cannot wrap.
bool KiqParam_IsPacked(KiqParamHandle h) {
  if (h == nullptr || h->block == nullptr) return false;
  const uint32_t used = get32(h->block, kDataUsed);
  if (used == 0) return true;
  return uint64_t{used} + get32(h->block, kEntriesSize) == get64(h->block, kNextFree);
}

uint32_t KiqParam_HeaderSize() {
  return kHeaderSize;
}

uint8_t* KiqParam_Block(KiqParamHandle h) {
  return h ? h->block : nullptr;
}

// The caller passes the capacities it read before the call, because those in the block may have
// been rewritten. The header is checked first, since the entry checks depend on its sizes and its
// next free byte.
KIQ_Status KiqParam_ValidateReply(KiqParamHandle h, uint32_t expectCapacity,
                                  uint32_t expectInlineCapacity) {
  if (h == nullptr || h->block == nullptr) return KIQ_BAD_ARGUMENT;
  const uint8_t* b = h->block;
  const uint32_t entriesSize = kHeaderSize + kEntrySize * expectCapacity;
  if (get32(b, kCapacity) != expectCapacity || get32(b, kEntriesSize) != entriesSize ||
      get32(b, kInlineCapacity) != expectInlineCapacity || get64(b, kBase) != addressOf(b))
    return KIQ_BAD_ARGUMENT;
  const uint32_t count = get32(b, kCount);
  if (count > expectCapacity) return KIQ_BAD_ARGUMENT;
  const uint64_t inlineEnd = uint64_t{entriesSize} + expectInlineCapacity;
  const uint64_t nextFree = get64(b, kNextFree);
  // Without an inline area the next free byte must be 0, and then no data entry can pass the
  // checks below; such a list may hold integers only.
  const bool hasArea = expectInlineCapacity != 0;
  if (hasArea && (nextFree < entriesSize || nextFree > inlineEnd)) return KIQ_BAD_ARGUMENT;
  if (!hasArea && nextFree != 0) return KIQ_BAD_ARGUMENT;
  // Summed in 64 bits so that adding many 32-bit lengths does not wrap before the comparison with
  // the header.
  uint64_t used = 0;
  std::vector<std::pair<uint64_t, uint32_t>> areas;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entryAt(b, i);
    const uint32_t kind = get32(e, kKind);
    if (kind == kKindInt) continue;
    if (kind != kKindData) return KIQ_BAD_ARGUMENT;
    // Reply data must lie in this block's inline area, below the next free byte.
    const uint64_t off = get64(e, kDataOffset);
    const uint32_t len = get32(e, kDataLength);
    if (get64(e, kDataBase) != addressOf(b) || off < entriesSize || off + len > nextFree)
      return KIQ_BAD_ARGUMENT;
    areas.emplace_back(off, len);
    used += len;
  }
  // KiqParam_UsedSize and KiqParam_IsPacked rely on this header field, so it has to equal the sum
  // of the entries' lengths.
  if (used != get32(b, kDataUsed)) return KIQ_BAD_ARGUMENT;
  // Removing an entry moves the data after it: no two entries may share bytes.
  std::sort(areas.begin(), areas.end());
  // Once sorted by offset, comparing neighbours is enough. Areas (200, 16) and (210, 8) are
  // refused because 216 > 210, while (200, 16) and (216, 8) only touch and are accepted.
  for (size_t i = 1; i < areas.size(); ++i)
    if (areas[i - 1].first + areas[i - 1].second > areas[i].first) return KIQ_BAD_ARGUMENT;
  return KIQ_OK;
}
