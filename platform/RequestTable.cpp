/*
 * Turns the request catalogue into the seam's own rows at compile time and answers lookups from
 * that constant table. deviceKindOf gives the kind that findLayout needs beside the request
 * number, as the number alone does not select a row.
 */
#include "platform/RequestTable.h"

#include <iterator>

#include "wire/RequestCatalogue.h"

namespace Platform {

namespace {

using RequestCatalogue::Device;

constexpr DeviceKind kindOf(Device device) {
  switch (device) {
    case Device::Firewall:
      return DeviceKind::Qrel;
    case Device::FilterTable:
      return DeviceKind::Portsift;
    case Device::VmSocket:
      return DeviceKind::Vsock;
  }
  return DeviceKind::Unknown;
}

// The single buffer slot is filled in either way; a bufferCount of 0 tells readers to ignore its
// offsets.
constexpr RequestLayout layoutOf(const RequestCatalogue::Request& row) {
  return {kindOf(row.device),
          row.number,
          RequestCatalogue::CarriesHeader(row.device),
          row.blockSize,
          row.pointsToBuffer ? 1u : 0u,
          {{{row.buffer.pointer, row.buffer.length}}},
          row.name};
}

// The seam's image of the catalogue.
constexpr auto kLayouts = [] {
  std::array<RequestLayout, std::size(RequestCatalogue::kRequests)> layouts{};
  for (size_t i = 0; i < layouts.size(); ++i) layouts[i] = layoutOf(RequestCatalogue::kRequests[i]);
  return layouts;
}();

}  // namespace

// Paths are compared whole, so another spelling of the same device yields Unknown.
DeviceKind deviceKindOf(const std::string& path) {
  if (path == "/dev/qrel") return DeviceKind::Qrel;
  if (path == "/dev/portsifttbl") return DeviceKind::Portsift;
  if (path == "/dev/vsock" || path == "/pald/devices/char/vsock/vsock") return DeviceKind::Vsock;
  return DeviceKind::Unknown;
}

// The row belongs to the static table: it stays valid for the whole run and is not the caller's to
// free.
const RequestLayout* findLayout(DeviceKind device, uint32_t request) {
  for (const RequestLayout& row : kLayouts) {
    if (row.device == device && row.request == request) return &row;
  }
  return nullptr;
}

const RequestLayout* layoutsBegin() {
  return kLayouts.data();
}
const RequestLayout* layoutsEnd() {
  return kLayouts.data() + kLayouts.size();
}

}  // namespace Platform
