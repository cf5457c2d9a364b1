// Field access inside parameter-list blocks (private to the library).
#pragma once

#include <cstdint>

#include "byteorder/ByteOrder.h"
#include "zuksysinfo/KiqParams.h"

namespace KiqBlock {

using ByteOrder::LE::get32;
using ByteOrder::LE::get64;
using ByteOrder::LE::get8;
using ByteOrder::LE::put32;
using ByteOrder::LE::put64;
using ByteOrder::LE::put8;

inline uint64_t addressOf(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

inline void* pointerOf(uint64_t v) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

inline uint8_t* entryAt(uint8_t* block, uint32_t i) {
  return block + KiqLayout::kHeaderSize + uint64_t{KiqLayout::kEntrySize} * i;
}

inline const uint8_t* entryAt(const uint8_t* block, uint32_t i) {
  return block + KiqLayout::kHeaderSize + uint64_t{KiqLayout::kEntrySize} * i;
}

// Entry `index` of kind `kind`: KIQ_BAD_ARGUMENT for a null list,
// KIQ_INDEX_BEYOND_COUNT past the count, KIQ_WRONG_KIND for the other kind.
inline KIQ_Status entryForRead(KiqParamHandle h, uint32_t index, uint32_t kind, uint8_t** e) {
  if (h == nullptr || h->block == nullptr) return KIQ_BAD_ARGUMENT;
  if (index >= get32(h->block, KiqLayout::kCount)) return KIQ_INDEX_BEYOND_COUNT;
  uint8_t* entry = entryAt(h->block, index);
  if (get32(entry, KiqLayout::kKind) != kind) return KIQ_WRONG_KIND;
  *e = entry;
  return KIQ_OK;
}

void dropEntryData(uint8_t* block, uint32_t index);

// Empties a list the caller wants filled, freeing any separate buffers.
void emptyList(KiqParamHandle h);

// A data buffer travels whole, header included: whatever came back, its
// capacity stays the caller's, and a length beyond it is refused.
KIQ_Status settleBlob(KiqBlob* blob, uint32_t capacity, KIQ_Status st);

}  // namespace KiqBlock
