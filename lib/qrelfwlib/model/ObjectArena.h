// ObjectArena: where a parse puts the model objects it builds.
//
// A script of 100,000 rules builds over half a million small objects
// (addresses, protocols, port specs, spec lists, actions, rules, and the
// storage of their lists) and frees them all together, with the command
// list.  Taken one by one from the general allocator, they cost as many
// mallocs, as many frees and then the allocator's consolidation of the freed
// blocks.  Inside a parse they are cut from a few large chunks instead, and
// the chunks go back with the command list that owns them.
//
// Objects are still deleted one by one: their destructors free what they
// hold themselves.  Every block of an `ArenaAllocated` class carries a
// one-word prefix that says where it came from, so an object made inside an
// arena and one made outside are deleted alike, whoever deletes them.  An
// arena block is not reused once deleted; under the address checker it is
// poisoned, so a use after delete is still reported.
//
// One exception, for the bulk of a script: a rule list does not visit its
// rules again to delete them when every one of them, with all its parts, was
// made in an arena and holds nothing else (`releasedWithArena`), since their
// blocks go back with the arena anyway; an address list does the same with
// its members.  Whether that holds is settled as each rule is built and each
// member added, while they are at hand; a part that owns other memory (a
// jumpto target, a NAT address) or one made or grown outside any arena makes
// the list delete every member as before.  Members left so are poisoned when
// their arena goes, not when their list does.
//
// The arena must outlive every object in it.  The parser hands its arena to
// the command list it returns (`CQrelFWCmdList::adoptArena`); objects made
// while no arena is current come from the general allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace QrelFirewall {

class ObjectArena {
 public:
  ObjectArena() = default;
  ~ObjectArena();
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;

  // An 8-byte aligned block of `size` bytes; std::bad_alloc when no chunk
  // can be had.
  void* allocate(size_t size);
  // Bytes taken from the general allocator for chunks.
  size_t reserved() const { return mReserved; }

  // Makes `arena` the running thread's current arena for its lifetime.
  class Scope {
   public:
    explicit Scope(ObjectArena* arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ObjectArena* mPrevious;
  };
  static ObjectArena* current();
  // True in a build with the address checker: a deleted block is poisoned.
  static bool poisonsDeletedBlocks();

 private:
  struct Chunk {
    Chunk* next;
    size_t size;
  };
  void* allocateFromNewChunk(size_t size);

  Chunk* mChunks = nullptr;
  char* mNext = nullptr;
  char* mEnd = nullptr;
  size_t mReserved = 0;
};

// Base of the model classes whose objects a parse builds by the million: new
// takes them from the current arena when there is one.
class ArenaAllocated {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;
  // True when `block` (what new returned, not yet deleted) came from an arena.
  // The model's part bases build `releasedWithArena()` on it: true when
  // deleting the object would free nothing but arena blocks, asked only of
  // owned objects (the answer is read from the word before the block); a
  // class that owns anything else overrides it.
  static bool madeInArena(const void* block) noexcept {
    if (block == nullptr) return false;
    uint64_t prefix;
    std::memcpy(&prefix, static_cast<const char*>(block) - sizeof prefix, sizeof prefix);
    return prefix >> kOriginShift == kFromArena;
  }

  // The one-word prefix of every block: where it came from (top 16 bits) and
  // the size of the whole block, prefix included.
  static constexpr int kOriginShift = 48;
  static constexpr uint64_t kFromHeap = 0x51e4;  // arbitrary, unlikely values
  static constexpr uint64_t kFromArena = 0xa7e4;

 protected:
  ArenaAllocated() = default;
  ~ArenaAllocated() = default;
};

// The storage of the model's own lists (a rule list's rules, a spec list's
// specs), from the same blocks: inside a parse, from its arena, like the
// objects that hold them.  A list is only ever grown by the parse that built
// it, or outside any parse.
template <typename T>
struct ArenaAllocator {
  static_assert(alignof(T) <= 8, "arena blocks are 8-byte aligned");
  using value_type = T;

  ArenaAllocator() noexcept = default;
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(ArenaAllocated::operator new(n * sizeof(T)));
  }
  void deallocate(T* block, size_t) noexcept { ArenaAllocated::operator delete(block); }

  template <typename U>
  bool operator==(const ArenaAllocator<U>&) const noexcept {
    return true;
  }
};

// True when the storage of an ArenaAllocator vector (if it has any) came from
// an arena: a list grown outside one holds a block of the general allocator.
template <typename Members>
bool StorageMadeInArena(const Members& members) {
  return members.capacity() == 0 || ArenaAllocated::madeInArena(members.data());
}

}  // namespace QrelFirewall
