// The filter framework's include and exclude tables: their blocks on the
// table device (the argument is the block itself) and the walk over the
// entries a get request returns.
//
// An entry is a u8 type, a u16 payload length and the payload; the next
// entry starts 3 + payload length bytes later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Requests.h"

namespace Qrelioctl {

namespace TableSizeBlock {
inline constexpr size_t kSize = kTableSizeBlockSize;
inline constexpr size_t kAgent = 0, kAgentWidth = 40, kBytes = 40;
}  // namespace TableSizeBlock

namespace TableDataBlock {
inline constexpr size_t kSize = kTableDataBlockSize;
inline constexpr size_t kAgent = 0, kAgentWidth = 40, kBuffer = 40, kLength = 48;
}  // namespace TableDataBlock

enum class FilterTable { Exclude, Include };

struct FilterTableRequests {
  TableRequest size, get, remove;
  const char* kind;  // "exclude", "include"
};

const FilterTableRequests& RequestsOf(FilterTable table);

// Prints each entry of `length` bytes.  An entry of a type the table does not
// hold is reported and stepped over; an entry whose length runs past the
// data ends the walk with a report.  False when the walk ended that way.
bool PrintFilterTableEntries(FilterTable table, const uint8_t* data, size_t length);

}  // namespace Qrelioctl
