#include "platform/RequestTable.h"

namespace Platform {

namespace {

constexpr BufferField kNone{0, 0};

// clang-format off
constexpr RequestLayout kLayouts[] = {
  // firewall device: numbered requests with the 20-byte header
  {DeviceKind::Qrel,  1, true, 293, 0, {kNone},         "create service instance"},
  {DeviceKind::Qrel,  2, true, 293, 0, {kNone},         "apply service instance"},
  {DeviceKind::Qrel,  3, true, 293, 0, {kNone},         "destroy service instance"},
  {DeviceKind::Qrel,  4, true,  48, 1, {{{40, 36}}},    "count service instances"},
  {DeviceKind::Qrel,  5, true,  48, 1, {{{40, 36}}},    "get service instances"},
  {DeviceKind::Qrel,  8, true, 292, 0, {kNone},         "create service profile"},
  {DeviceKind::Qrel,  9, true, 292, 0, {kNone},         "apply service profile"},
  {DeviceKind::Qrel, 10, true, 292, 0, {kNone},         "destroy service profile"},
  {DeviceKind::Qrel, 11, true, 116, 1, {{{108, 104}}},  "count service profiles"},
  {DeviceKind::Qrel, 12, true, 116, 1, {{{108, 104}}},  "get service profiles"},
  {DeviceKind::Qrel, 15, true, 112, 1, {{{104, 100}}},  "library message"},
  {DeviceKind::Qrel, 16, true,  30, 0, {kNone},         "GRE entry"},
  // The header says 108; the value the kernel writes sits at 108..111.
  {DeviceKind::Qrel, 19, true, 112, 0, {kNone},         "export version"},
  {DeviceKind::Qrel, 20, true, 116, 1, {{{108, 104}}},  "filter count"},
  {DeviceKind::Qrel, 21, true, 116, 1, {{{108, 104}}},  "filter list"},
  {DeviceKind::Qrel, 22, true, 226, 1, {{{206, 202}}},  "flow records"},
  {DeviceKind::Qrel, 23, true, 100, 0, {kNone},         "create agent"},
  {DeviceKind::Qrel, 24, true, 100, 0, {kNone},         "destroy agent"},
  {DeviceKind::Qrel, 25, true, 116, 1, {{{108, 104}}},  "set flow configuration"},
  {DeviceKind::Qrel, 26, true, 116, 1, {{{108, 104}}},  "get flow configuration"},
  {DeviceKind::Qrel, 27, true, 116, 1, {{{108, 104}}},  "set filter collection flags"},
  {DeviceKind::Qrel, 28, true,   8, 0, {kNone},         "set thresholds"},
  {DeviceKind::Qrel, 29, true,   8, 0, {kNone},         "get thresholds"},
  {DeviceKind::Qrel, 30, true, 149, 1, {{{141, 137}}},  "get discovered IPs"},
  {DeviceKind::Qrel, 31, true, 149, 1, {{{141, 137}}},  "set IP discovery"},
  {DeviceKind::Qrel, 33, true, 149, 1, {{{141, 137}}},  "clear discovered IPs"},
  {DeviceKind::Qrel, 34, true, 100, 0, {kNone},         "reset filter statistics"},
  // filter-table device: the argument is the block itself
  {DeviceKind::Portsift, 2, false, 52, 1, {{{40, 48}}}, "delete exclude entries"},
  {DeviceKind::Portsift, 3, false, 44, 0, {kNone},      "exclude table size"},
  {DeviceKind::Portsift, 4, false, 52, 1, {{{40, 48}}}, "get exclude entries"},
  {DeviceKind::Portsift, 7, false, 52, 1, {{{40, 48}}}, "delete include entries"},
  {DeviceKind::Portsift, 8, false, 44, 0, {kNone},      "include table size"},
  {DeviceKind::Portsift, 9, false, 52, 1, {{{40, 48}}}, "get include entries"},
  // VM-socket device: the argument is a u32 the answer is written to
  {DeviceKind::Vsock, 1976, false, 4, 0, {kNone},       "VM socket address family"},
  {DeviceKind::Vsock, 1977, false, 4, 0, {kNone},       "local context id"},
};
// clang-format on

}  // namespace

DeviceKind deviceKindOf(const std::string& path) {
  if (path == "/dev/qrel") return DeviceKind::Qrel;
  if (path == "/dev/portsifttbl") return DeviceKind::Portsift;
  if (path == "/dev/vsock" || path == "/pald/devices/char/vsock/vsock") return DeviceKind::Vsock;
  return DeviceKind::Unknown;
}

const RequestLayout* findLayout(DeviceKind device, uint32_t request) {
  for (const RequestLayout& row : kLayouts) {
    if (row.device == device && row.request == request) return &row;
  }
  return nullptr;
}

const RequestLayout* layoutsBegin() {
  return std::begin(kLayouts);
}
const RequestLayout* layoutsEnd() {
  return std::end(kLayouts);
}

}  // namespace Platform
