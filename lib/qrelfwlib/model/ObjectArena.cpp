/*
 * Cuts blocks from a linked list of chunks by moving one pointer, and puts a prefix word before
 * each ArenaAllocated block. A Scope sets the thread's current arena and operator new reads it;
 * operator delete goes by the prefix alone, so it works whichever arena is current. Deleting an
 * arena block gives no memory back: chunks are freed in the arena's destructor.
 */
#include "model/ObjectArena.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QREL_ADDRESS_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QREL_ADDRESS_CHECKER 1
#endif
#endif

#if defined(QREL_ADDRESS_CHECKER)
#include <sanitizer/asan_interface.h>
#define QREL_POISON(addr, size) ASAN_POISON_MEMORY_REGION(addr, size)
#define QREL_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION(addr, size)
#else
#define QREL_POISON(addr, size) ((void)(addr), (void)(size))
#define QREL_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

namespace QrelFirewall {

namespace {

// Blocks are 8-byte aligned: no model class asks for more, and the prefix
// then costs no more than the general allocator's own block header.
constexpr size_t kAlign = 8;
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{1} << 20;

using Prefix = uint64_t;
static_assert(sizeof(Prefix) == kAlign);
constexpr uint64_t kSizeMask = (uint64_t{1} << ArenaAllocated::kOriginShift) - 1;

size_t roundUp(size_t size) {
  return (size + kAlign - 1) & ~(kAlign - 1);
}

thread_local ObjectArena* tCurrent = nullptr;

}  // namespace

ObjectArena::~ObjectArena() {
  while (mChunks != nullptr) {
    Chunk* chunk = mChunks;
    mChunks = chunk->next;
    // Deleted blocks and the unused tail may still be poisoned, so the whole chunk is opened
    // before it is freed.
    QREL_UNPOISON(chunk, chunk->size);
    ::operator delete(chunk);
  }
}

void* ObjectArena::allocate(size_t size) {
  // 13 bytes become 16. Close to SIZE_MAX the addition wraps round to a small number, which the
  // next line catches.
  const size_t rounded = roundUp(size);
  if (rounded < size) throw std::bad_alloc();
  if (static_cast<size_t>(mEnd - mNext) < rounded) return allocateFromNewChunk(rounded);
  void* block = mNext;
  mNext += rounded;
  // Opens the bytes asked for, not the rounding, so under the address checker an overrun into the
  // padding is reported.
  QREL_UNPOISON(block, size);
  return block;
}

void* ObjectArena::allocateFromNewChunk(size_t size) {
  // Chunks grow 64, 128, 256, 512 KiB, then stay at 1 MiB; a larger request gets a chunk of its
  // own size plus the header. Room left in the previous chunk is given up.
  size_t chunkSize = mChunks == nullptr ? kFirstChunk : mChunks->size * 2;
  if (chunkSize > kLargestChunk) chunkSize = kLargestChunk;
  const size_t header = roundUp(sizeof(Chunk));
  if (size > SIZE_MAX - header) throw std::bad_alloc();
  if (chunkSize < header + size) chunkSize = header + size;
  auto* chunk = static_cast<Chunk*>(::operator new(chunkSize));
  chunk->next = mChunks;
  chunk->size = chunkSize;
  mChunks = chunk;
  mReserved += chunkSize;
  char* start = reinterpret_cast<char*>(chunk) + header;
  mNext = start + size;
  mEnd = reinterpret_cast<char*>(chunk) + chunkSize;
  QREL_POISON(mNext, static_cast<size_t>(mEnd - mNext));
  return start;
}

// Scopes nest by remembering the arena they replace, so they must end in the reverse order of
// their start.
ObjectArena::Scope::Scope(ObjectArena* arena) : mPrevious(tCurrent) {
  tCurrent = arena;
}

ObjectArena::Scope::~Scope() {
  tCurrent = mPrevious;
}

ObjectArena* ObjectArena::current() {
  return tCurrent;
}

bool ObjectArena::poisonsDeletedBlocks() {
#if defined(QREL_ADDRESS_CHECKER)
  return true;
#else
  return false;
#endif
}

void* ArenaAllocated::operator new(size_t size) {
  // The whole size must fit the low 48 bits, or it would spill into the origin above them. A
  // 40-byte object in an arena has whole = 48 and the prefix 0xa7e4000000000030.
  if (size > kSizeMask - sizeof(Prefix)) throw std::bad_alloc();
  const size_t whole = size + sizeof(Prefix);
  ObjectArena* arena = tCurrent;
  void* block = arena != nullptr ? arena->allocate(whole) : ::operator new(whole);
  auto* prefix = static_cast<Prefix*>(block);
  *prefix = ((arena != nullptr ? kFromArena : kFromHeap) << kOriginShift) | whole;
  return prefix + 1;
}

void ArenaAllocated::operator delete(void* object) noexcept {
  if (object == nullptr) return;
  Prefix* prefix = static_cast<Prefix*>(object) - 1;
  const uint64_t origin = *prefix >> kOriginShift;
  if (origin == kFromHeap) {
    ::operator delete(prefix);
    return;
  }
  if (origin != kFromArena) std::abort();  // not one of ours: memory is corrupt
  const size_t whole = *prefix & kSizeMask;
  // Cleared, so that deleting it twice is caught like a double free.
  *prefix = 0;
  QREL_POISON(prefix, whole);
}

}  // namespace QrelFirewall
