// Host-wide settings by direct request on the firewall device: a GRE tunnel
// entry (16), the event thresholds (28 set, 29 get), and the reset of a
// filter's statistics (34, ENOENT for a filter the module does not hold).
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

// Thresholds block: which values are given, CPU, CPU usage, memory, CPS.
constexpr size_t kGiven = 0, kCpu = 1, kCpuUsage = 2, kMemory = 3, kCps = 4;
constexpr uint8_t kCpuGiven = 1, kCpsGiven = 2;

void addGreEntry(SimHost& host, SimRequest& req) {
  GreEntry entry{};
  std::copy_n(req.block().begin(), kGreEntrySize, entry.begin());
  host.state().flow.greEntries.push_back(entry);
}

void setThresholds(SimHost& host, SimRequest& req) {
  const std::vector<uint8_t>& b = req.block();
  SimThresholds& t = host.state().flow.thresholds;
  if (b[kGiven] & kCpuGiven) t.cpu = b[kCpu];
  if (b[kGiven] & kCpsGiven) t.cps = Bytes::get32(b, kCps);
}

void getThresholds(SimHost& host, SimRequest& req) {
  std::vector<uint8_t>& b = req.block();
  const SimThresholds& t = host.state().flow.thresholds;
  b[kGiven] = kCpuGiven | kCpsGiven;
  b[kCpu] = t.cpu;
  b[kCpuUsage] = t.cpuUsage;
  b[kMemory] = t.memory;
  Bytes::put32(b, kCps, t.cps);
}

void resetFilterStats(SimHost& host, SimRequest& req) {
  SimFilter* filter = findActiveFilter(host.state(), Bytes::text(req.block(), 0, 100));
  if (filter == nullptr) return req.fail(ENOENT);
  filter->stats.fill(0);
}

}  // namespace

void registerSettingRequestHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 16, addGreEntry);
  host.registerDevice(Platform::DeviceKind::Qrel, 28, setThresholds);
  host.registerDevice(Platform::DeviceKind::Qrel, 29, getThresholds);
  host.registerDevice(Platform::DeviceKind::Qrel, 34, resetFilterStats);
}

}  // namespace Sim
