// IP discovery of a filter (30 get, 31 configure, 33 clear) on the firewall
// device.  The operation byte must match the request (30: 2 entries, 3
// entries with statistics, 4 count; 31: 5; 33: 33), else EINVAL; a filter
// the module does not hold is ENOENT.  The two counts are the IPv4 and the
// IPv6 entries; a `count N` fault makes the first say N and the second 0.
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

// Offsets into the request block. The one-byte operation follows the 100-byte name, so every later
// field starts on an odd offset and is read and written through the Bytes helpers, not through a
// cast pointer.
constexpr size_t kName = 0, kNameWidth = 100, kOperation = 100, kFirstCount = 101,
                 kSecondCount = 105, kFeatures = 109, kAdds = 113, kDeletes = 121,
                 kLastUpdate = 129;
constexpr uint8_t kGetEntries = 2, kGetWithStats = 3, kCount = 4, kConfigure = 5, kClear = 33;
constexpr uint32_t kSettableFeatures = 0x3;
// Index of a byte inside one discovered entry; any nonzero value there counts the entry as IPv4.
constexpr size_t kIsIpv4 = 8;

// On an unknown filter the request has already been failed when this returns null, so callers just
// return. They check the operation byte first, which makes a wrong operation EINVAL even when the
// filter does not exist either.
SimIpDiscovery* discoveryOf(SimHost& host, SimRequest& req) {
  const SimFilter* filter =
      findActiveFilter(host.state(), Bytes::text(req.block(), kName, kNameWidth));
  if (filter == nullptr) {
    req.fail(ENOENT);
    return nullptr;
  }
  return &host.state().flow.discovery[filter->name];
}

void putStats(std::vector<uint8_t>& b, const SimIpDiscovery& d) {
  Bytes::put32(b, kFeatures, d.features);
  Bytes::put64(b.data() + kAdds, d.adds);
  Bytes::put64(b.data() + kDeletes, d.deletes);
  Bytes::put64(b.data() + kLastUpdate, d.lastUpdate);
}

void putCounts(SimRequest& req, const SimIpDiscovery& d) {
  uint32_t v4 = 0;
  // The comparison adds 0 or 1 per entry. With five entries of which three have the byte set,
  // first is 3 and second is 5 - 3 = 2.
  for (const DiscoveredIp& e : d.entries) v4 += e[kIsIpv4] != 0;
  uint32_t first = v4, second = static_cast<uint32_t>(d.entries.size()) - v4;
  // Only the reported numbers change under the fault; getDiscoveredIps still copies the entries
  // really held.
  if (req.countOverride) {
    first = static_cast<uint32_t>(*req.countOverride);
    second = 0;
  }
  Bytes::put32(req.block(), kFirstCount, first);
  Bytes::put32(req.block(), kSecondCount, second);
}

void getDiscoveredIps(SimHost& host, SimRequest& req) {
  const uint8_t op = req.block()[kOperation];
  if (op != kGetEntries && op != kGetWithStats && op != kCount) return req.fail(EINVAL);
  SimIpDiscovery* d = discoveryOf(host, req);
  if (d == nullptr) return;
  if (op != kGetEntries) putStats(req.block(), *d);
  putCounts(req, *d);
  if (op == kCount) return;
  std::vector<uint8_t>& buffer = req.buffer(0);
  // Whole entries only: room for two and a half copies two. The counts written above still give
  // the full number, so a short buffer shows as fewer entries than counted.
  const size_t fits = std::min(buffer.size() / kDiscoveredIpSize, d->entries.size());
  for (size_t i = 0; i < fits; ++i) {
    std::copy(d->entries[i].begin(), d->entries[i].end(),
              buffer.begin() + static_cast<ptrdiff_t>(i * kDiscoveredIpSize));
  }
}

void setIpDiscovery(SimHost& host, SimRequest& req) {
  if (req.block()[kOperation] != kConfigure) return req.fail(EINVAL);
  SimIpDiscovery* d = discoveryOf(host, req);
  if (d == nullptr) return;
  const uint32_t wanted = Bytes::get32(req.block(), kFeatures);
  // Bits outside the settable mask keep their old value whatever the request says. With features
  // 0x5 and wanted 0xA the result is 0x4 | 0x2 = 0x6: bit 2 survives and the requested bit 3 is
  // dropped.
  d->features = (d->features & ~kSettableFeatures) | (wanted & kSettableFeatures);
}

void clearDiscoveredIps(SimHost& host, SimRequest& req) {
  if (req.block()[kOperation] != kClear) return req.fail(EINVAL);
  SimIpDiscovery* d = discoveryOf(host, req);
  if (d == nullptr) return;
  // Has to run before the clear, which would leave a size of 0 to add.
  d->deletes += d->entries.size();
  d->entries.clear();
  d->lastUpdate = host.state().clock;
}

}  // namespace

void registerIpDiscoveryHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 30, getDiscoveredIps);
  host.registerDevice(Platform::DeviceKind::Qrel, 31, setIpDiscovery);
  host.registerDevice(Platform::DeviceKind::Qrel, 33, clearDiscoveredIps);
}

}  // namespace Sim
