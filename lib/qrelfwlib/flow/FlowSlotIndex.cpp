#include "flow/FlowSlotIndex.h"

#include <algorithm>
#include <utility>

namespace QrelFirewall {

namespace {

constexpr size_t kMinCells = 64;

// Flow ids arrive nearly sequential and in the wrong byte order; spread
// every bit of the value over the low bits the probe starts from.
uint64_t mixed(uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  return value ^ (value >> 33);
}

}  // namespace

size_t FlowSlotIndex::home(uint64_t value) const {
  return static_cast<size_t>(mixed(value)) & (mCellCount - 1);
}

void FlowSlotIndex::place(const Cell& cell) {
  Cell* const at = cells();
  size_t to = home(cell.value);
  while (at[to].slotAfter != 0) to = (to + 1) & (mCellCount - 1);
  at[to] = cell;
}

void FlowSlotIndex::rehash(size_t cellCount) {
  FlowIndexCells old = std::exchange(mCells, FlowIndexCells(cellCount * sizeof(Cell)));
  const size_t oldCount = std::exchange(mCellCount, cellCount);
  const Cell* const oldCells = static_cast<const Cell*>(old.data());
  for (size_t i = 0; i < oldCount; ++i)
    if (oldCells[i].slotAfter != 0) place(oldCells[i]);
}

size_t FlowSlotIndex::leadingRun() const {
  const Cell* const at = cells();
  size_t run = 0;
  while (at[run].slotAfter != 0) ++run;  // at most half full
  return run;
}

// Files the cells of the lower half anew after the cells doubled in place.
// The walk starts after the first empty cell, so every value met has its
// home at or before its cell: refiled in the lower half it lands at or
// before the cell it left, in the upper half among refiled values only.
// Values that would wrap around, and those before the empty cell, are set
// aside and filed last.  A value wraps only when the cells from its home to
// the end are taken by values homed there too; in the old cells all of them
// sat in that stretch or before the first empty cell, so those that wrap
// are no more than the cells before it, and setAside, reserved for twice
// that, never allocates here.
void FlowSlotIndex::spreadDoubled(size_t oldCount, std::vector<Cell>& setAside) {
  Cell* const at = cells();
  const size_t last = mCellCount - 1;
  const size_t firstEmpty = leadingRun();
  setAside.assign(at, at + firstEmpty);
  std::fill(at, at + firstEmpty, Cell{});
  for (size_t from = firstEmpty + 1; from < oldCount; ++from) {
    const Cell cell = at[from];
    if (cell.slotAfter == 0) continue;
    at[from] = Cell{};
    size_t to = home(cell.value);
    while (at[to].slotAfter != 0 && to != last) ++to;
    if (at[to].slotAfter == 0)
      at[to] = cell;
    else
      setAside.push_back(cell);
  }
  for (const Cell& cell : setAside) place(cell);
}

void FlowSlotIndex::reserve(size_t values) {
  size_t cellCount = std::max(mCellCount, kMinCells);
  while (cellCount < 2 * values) cellCount *= 2;
  while (mCellCount != 0 && 2 * mCellCount <= cellCount) {
    // Taken while a failure still leaves the index as it was.
    std::vector<Cell> setAside;
    setAside.reserve(2 * leadingRun());
    if (!mCells.doubleInPlace()) break;
    mCellCount *= 2;
    spreadDoubled(mCellCount / 2, setAside);
  }
  if (cellCount != mCellCount) rehash(cellCount);
}

void FlowSlotIndex::prefetch(uint64_t value) const {
  if (mCellCount != 0) __builtin_prefetch(&cells()[home(value)]);
}

FlowSlotIndex::Found FlowSlotIndex::findOrAdd(uint64_t value, uint32_t nextSlot) {
  if (2 * (mUsed + 1) > mCellCount) reserve(mUsed + 1);
  const size_t last = mCellCount - 1;
  for (size_t at = home(value);; at = (at + 1) & last) {
    Cell& cell = cells()[at];
    if (cell.slotAfter == 0) {
      cell = Cell{value, nextSlot + 1};
      ++mUsed;
      return {nextSlot, true};
    }
    if (cell.value == value) return {cell.slotAfter - 1, false};
  }
}

void FlowSlotIndex::release() {
  mCells = FlowIndexCells();
  mCellCount = 0;
  mUsed = 0;
}

std::vector<std::pair<uint64_t, uint32_t>> FlowSlotIndex::sortedByValue() const {
  std::vector<std::pair<uint64_t, uint32_t>> entries;
  entries.reserve(mUsed);
  const Cell* const at = cells();
  for (size_t i = 0; i < mCellCount; ++i)
    if (at[i].slotAfter != 0) entries.emplace_back(at[i].value, at[i].slotAfter - 1);
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace QrelFirewall
