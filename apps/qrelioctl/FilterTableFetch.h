// One table of one agent read from the table device: its size, a buffer of
// that size, the entries the get fills; and the delete of exactly those.
// Each step returns what the device call returns (negative, with errno set,
// when it failed) and neither prints nor exits: the two commands report
// failures differently.
#pragma once

#include <cstdint>

#include "FilterTableWalk.h"
#include "ZeroedBuffer.h"

namespace Qrelioctl {

class FilterTableFetch {
 public:
  // The agent is cut to fit the blocks' field.
  FilterTableFetch(FilterTable table, const char* agent);

  const FilterTableRequests& requests() const { return requests_; }

  int requestSize(int fd);
  // The byte count the size request answered.
  uint32_t size() const;

  // Allocates size() zeroed bytes, size() > 0; false when there is no memory.
  bool allocate();
  int requestEntries(int fd);
  // The length word the get answered, and the bytes it filled: never more
  // than the buffer.
  uint32_t answered() const;
  uint32_t filled() const;
  const uint8_t* entries() const { return entries_.get(); }

  // Hands back to the delete exactly the bytes the get filled.
  int requestDelete(int fd);

 private:
  const FilterTableRequests& requests_;
  uint8_t sizeBlock_[TableSizeBlock::kSize] = {};
  uint8_t dataBlock_[TableDataBlock::kSize] = {};
  ZeroedBuffer entries_;
};

}  // namespace Qrelioctl
