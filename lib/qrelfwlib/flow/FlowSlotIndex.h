// Finds a flow table entry's slot from its 64-bit key value: open addressing
// over compact value/slot cells, so a lookup costs one or two cache lines
// and filing an entry allocates nothing until the cells double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "flow/FlowIndexCells.h"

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
  // A cell of all zero bytes is empty, so fresh zeroed memory needs no
  // clearing pass before use.
  struct Cell {
    uint64_t value;
    uint32_t slotAfter;  // the slot plus one
  };
  Cell* cells() const { return static_cast<Cell*>(mCells.data()); }
  void rehash(size_t cellCount);
  // Occupied cells before the first empty one.
  size_t leadingRun() const;
  void spreadDoubled(size_t oldCount, std::vector<Cell>& setAside);
  void place(const Cell& cell);
  size_t home(uint64_t value) const;

  FlowIndexCells mCells;
  size_t mCellCount = 0;  // a power of two, at most half full
  size_t mUsed = 0;
};

}  // namespace QrelFirewall
