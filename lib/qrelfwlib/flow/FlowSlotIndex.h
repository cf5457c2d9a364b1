// Finds a flow table entry's slot from its 64-bit key value: open addressing
// over compact value/slot cells, so a lookup costs one or two cache lines
// and filing an entry allocates nothing until the cells double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace QrelFirewall {

class FlowSlotIndex {
 public:
  struct Found {
    uint32_t slot;
    bool added;
  };
  // The slot filed under value, or nextSlot, filed now.
  Found findOrAdd(uint64_t value, uint32_t nextSlot);
  // Starts fetching the cell a lookup of value begins at.
  void prefetch(uint64_t value) const;
  // Room for this many values without growing.
  void reserve(size_t values);
  size_t size() const { return mUsed; }
  // Empties the index and gives its memory back.
  void release();
  // Every value with its slot, in ascending value order.
  std::vector<std::pair<uint64_t, uint32_t>> sortedByValue() const;

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Cell {
    uint64_t value;
    uint32_t slot;
  };
  void rehash(size_t cellCount);
  size_t home(uint64_t value) const;

  std::vector<Cell> mCells;  // a power of two, at most half full
  size_t mUsed = 0;
};

}  // namespace QrelFirewall
