// Entries in fixed chunks: growing never moves or copies what is stored (a
// large table would otherwise be copied, and its fresh memory touched
// twice, each time it doubled), and a chunk is one allocation for many
// entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QrelFirewall {

template <typename Entry>
class FlowEntryChunks {
 public:
  static constexpr uint32_t kChunkBits = 10;
  static constexpr uint32_t kPerChunk = 1u << kChunkBits;

  uint32_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }
  Entry& operator[](uint32_t at) { return mChunks[at >> kChunkBits][at & (kPerChunk - 1)]; }
  const Entry& operator[](uint32_t at) const {
    return mChunks[at >> kChunkBits][at & (kPerChunk - 1)];
  }
  // Allocates what the next push_back needs, so that it cannot fail.
  void makeRoomForOne() {
    if ((mSize >> kChunkBits) == mChunks.size())
      mChunks.push_back(std::make_unique_for_overwrite<Entry[]>(kPerChunk));
  }
  void push_back(const Entry& entry) {
    makeRoomForOne();
    (*this)[mSize++] = entry;
  }
  // Empties and gives the memory back.
  void release() {
    std::vector<std::unique_ptr<Entry[]>>().swap(mChunks);
    mSize = 0;
  }

 private:
  std::vector<std::unique_ptr<Entry[]>> mChunks;
  uint32_t mSize = 0;
};

}  // namespace QrelFirewall
