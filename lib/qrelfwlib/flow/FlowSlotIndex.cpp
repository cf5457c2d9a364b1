#include "flow/FlowSlotIndex.h"

#include <sys/mman.h>

#include <algorithm>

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

// A large index is probed at random: on large pages its lookups miss the
// address cache far less often.  Only a hint; small blocks are left alone.
void preferLargePages(void* data, size_t bytes) {
  constexpr uintptr_t kLargePage = 2 * 1024 * 1024;
  if (bytes < 2 * kLargePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

size_t FlowSlotIndex::home(uint64_t value) const {
  return static_cast<size_t>(mixed(value)) & (mCells.size() - 1);
}

void FlowSlotIndex::rehash(size_t cellCount) {
  std::vector<Cell> old;
  old.reserve(cellCount);
  preferLargePages(old.data(), cellCount * sizeof(Cell));
  old.assign(cellCount, Cell{0, kEmpty});
  old.swap(mCells);
  const size_t last = mCells.size() - 1;
  for (const Cell& cell : old) {
    if (cell.slot == kEmpty) continue;
    size_t at = home(cell.value);
    while (mCells[at].slot != kEmpty) at = (at + 1) & last;
    mCells[at] = cell;
  }
}

void FlowSlotIndex::reserve(size_t values) {
  size_t cells = std::max(mCells.size(), kMinCells);
  while (cells < 2 * values) cells *= 2;
  if (cells != mCells.size()) rehash(cells);
}

void FlowSlotIndex::prefetch(uint64_t value) const {
  if (!mCells.empty()) __builtin_prefetch(&mCells[home(value)]);
}

FlowSlotIndex::Found FlowSlotIndex::findOrAdd(uint64_t value, uint32_t nextSlot) {
  if (2 * (mUsed + 1) > mCells.size()) reserve(mUsed + 1);
  const size_t last = mCells.size() - 1;
  for (size_t at = home(value);; at = (at + 1) & last) {
    Cell& cell = mCells[at];
    if (cell.slot == kEmpty) {
      cell = Cell{value, nextSlot};
      ++mUsed;
      return {nextSlot, true};
    }
    if (cell.value == value) return {cell.slot, false};
  }
}

void FlowSlotIndex::release() {
  std::vector<Cell>().swap(mCells);
  mUsed = 0;
}

std::vector<std::pair<uint64_t, uint32_t>> FlowSlotIndex::sortedByValue() const {
  std::vector<std::pair<uint64_t, uint32_t>> entries;
  entries.reserve(mUsed);
  for (const Cell& cell : mCells)
    if (cell.slot != kEmpty) entries.emplace_back(cell.value, cell.slot);
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace QrelFirewall
