// Zero-filled memory for the flow index's cells.  A small block comes from
// the heap; a large one is mapped by itself on large-page boundaries, so a
// random probe rarely misses the address cache and the block can double
// where it lies: the pages already filled move with it, uncopied, and only
// the added half is fresh.
#pragma once

#include <cstddef>

namespace QrelFirewall {

class FlowIndexCells {
 public:
  FlowIndexCells() = default;
  // bytes of zeros; throws std::bad_alloc.
  explicit FlowIndexCells(size_t bytes);
  FlowIndexCells(FlowIndexCells&& other) noexcept;
  FlowIndexCells& operator=(FlowIndexCells&& other) noexcept;
  ~FlowIndexCells();

  void* data() const { return mData; }
  // Doubles a large block keeping its bytes, the added half zero.  False,
  // with nothing changed, when the block cannot grow that way.
  bool doubleInPlace();

 private:
  void free();

  void* mData = nullptr;
  size_t mBytes = 0;
  bool mMapped = false;
};

}  // namespace QrelFirewall
