/*
 * Keeps one constant row for each request the simulated devices know and gives it out in two ways:
 * the whole table for walking through, or the single row matched by device and request number.
 * Offsets in a row count from the first byte of the data block. The table is fixed at compile
 * time, so callers share it without copying or freeing, and a request with no row counts as
 * unknown.
 */
#include "RequestLayouts.h"

#include <iterator>

namespace Sim {

namespace {

using Platform::DeviceKind;
using enum CommandWord;

// Stands in the rows whose bufferCount is 0. Offset 0 lies inside the block, so a reader has to go
// by bufferCount and not by the offsets. The order is pointer, then length: {40, 36} puts the
// address at byte 40 and its length before it at 36, while the filter-table rows have the length
// behind, at 48.
constexpr BufferRef kNone{0, 0};

// clang-format off
constexpr RequestLayout kRows[] = {
  // firewall device: the header's length word equals the block, but for 19
  {DeviceKind::Qrel,  1, 293, 293, Number,       0, kNone,      kNoPort, "create service instance"},
  {DeviceKind::Qrel,  2, 293, 293, Number,       0, kNone,      kNoPort, "apply service instance"},
  {DeviceKind::Qrel,  3, 293, 293, Number,       0, kNone,      kNoPort, "destroy service instance"},
  {DeviceKind::Qrel,  4,  48,  48, ZeroOrNumber, 1, {40, 36},   kNoPort, "count service instances"},
  {DeviceKind::Qrel,  5,  48,  48, ZeroOrNumber, 1, {40, 36},   kNoPort, "get service instances"},
  {DeviceKind::Qrel,  8, 292, 292, Number,       0, kNone,      kNoPort, "create service profile"},
  {DeviceKind::Qrel,  9, 292, 292, Number,       0, kNone,      kNoPort, "apply service profile"},
  {DeviceKind::Qrel, 10, 292, 292, Number,       0, kNone,      kNoPort, "destroy service profile"},
  {DeviceKind::Qrel, 11, 116, 116, ZeroOrNumber, 1, {108, 104}, kNoPort, "count service profiles"},
  {DeviceKind::Qrel, 12, 116, 116, ZeroOrNumber, 1, {108, 104}, kNoPort, "get service profiles"},
  {DeviceKind::Qrel, 15, 112, 112, Number,       1, {104, 100}, 0,       "library message"},
  {DeviceKind::Qrel, 16,  30,  30, Number,       0, kNone,      kNoPort, "GRE entry"},
  // The header says 108: the version the module writes follows at 108..111.
  {DeviceKind::Qrel, 19, 112, 108, Number,       0, kNone,      kNoPort, "export version"},
  {DeviceKind::Qrel, 20, 116, 116, Number,       1, {108, 104}, kNoPort, "filter count"},
  {DeviceKind::Qrel, 21, 116, 116, Number,       1, {108, 104}, kNoPort, "filter list"},
  {DeviceKind::Qrel, 22, 226, 226, Number,       1, {206, 202}, 100,     "flow records"},
  {DeviceKind::Qrel, 23, 100, 100, Number,       0, kNone,      kNoPort, "create agent"},
  {DeviceKind::Qrel, 24, 100, 100, Number,       0, kNone,      kNoPort, "destroy agent"},
  {DeviceKind::Qrel, 25, 116, 116, Number,       1, {108, 104}, kNoPort, "set flow configuration"},
  {DeviceKind::Qrel, 26, 116, 116, Number,       1, {108, 104}, kNoPort, "get flow configuration"},
  {DeviceKind::Qrel, 27, 116, 116, Number,       1, {108, 104}, kNoPort, "set filter collection flags"},
  {DeviceKind::Qrel, 28,   8,   8, Number,       0, kNone,      kNoPort, "set thresholds"},
  {DeviceKind::Qrel, 29,   8,   8, Number,       0, kNone,      kNoPort, "get thresholds"},
  {DeviceKind::Qrel, 30, 149, 149, Number,       1, {141, 137}, kNoPort, "get discovered IPs"},
  {DeviceKind::Qrel, 31, 149, 149, Number,       1, {141, 137}, kNoPort, "set IP discovery"},
  {DeviceKind::Qrel, 33, 149, 149, Number,       1, {141, 137}, kNoPort, "clear discovered IPs"},
  {DeviceKind::Qrel, 34, 100, 100, Number,       0, kNone,      kNoPort, "reset filter statistics"},
  // filter-table device: agent[40], then the size word or {u64 buffer, u32 length}
  {DeviceKind::Portsift, 2, 52, 0, None, 1, {40, 48}, kNoPort, "delete exclude entries"},
  {DeviceKind::Portsift, 3, 44, 0, None, 0, kNone,    kNoPort, "exclude table size"},
  {DeviceKind::Portsift, 4, 52, 0, None, 1, {40, 48}, kNoPort, "get exclude entries"},
  {DeviceKind::Portsift, 7, 52, 0, None, 1, {40, 48}, kNoPort, "delete include entries"},
  {DeviceKind::Portsift, 8, 44, 0, None, 0, kNone,    kNoPort, "include table size"},
  {DeviceKind::Portsift, 9, 52, 0, None, 1, {40, 48}, kNoPort, "get include entries"},
  // VM-socket device: one u32 the answer is written to
  {DeviceKind::Vsock, 1976, 4, 0, None, 0, kNone, kNoPort, "VM socket address family"},
  {DeviceKind::Vsock, 1977, 4, 0, None, 0, kNone, kNoPort, "local context id"},
};
// clang-format on

}  // namespace

// The span looks straight into the static table, so it and the row pointers taken from it stay
// valid for the whole run.
std::span<const RequestLayout> requestLayouts() {
  return kRows;
}

// Plain linear search. The number alone does not identify a request, as the devices number theirs
// independently: 2 is "apply service instance" on the firewall device and "delete exclude entries"
// on the filter-table device.
const RequestLayout* findRequestLayout(Platform::DeviceKind device, uint32_t request) {
  for (const RequestLayout& row : kRows) {
    // The first match wins, so a second row with the same device and number would never be
    // reached.
    if (row.device == device && row.request == request) return &row;
  }
  // Gaps in the numbering end here too: the firewall device has no row 6, for example.
  return nullptr;
}

}  // namespace Sim
