// Filter count (0x14) and filter list (0x15) on the firewall device.
#include <strings.h>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

constexpr size_t kRecordSize = 642;

// Filter-list block
constexpr size_t kAgent = 0, kAgentWidth = 100, kCount = 100, kBufferSize = 104;

bool agentMatches(const SimFilter& f, const std::string& agent) {
  return agent.empty() || strcasecmp(f.agent.c_str(), agent.c_str()) == 0;
}

// The pointers refer into the host's filter vector, so they hold only until that vector changes.
// An empty agent selects every active filter.
std::vector<const SimFilter*> selected(SimHost& host, SimRequest& req) {
  std::string agent = Bytes::text(req.block(), kAgent, kAgentWidth);
  std::vector<const SimFilter*> out;
  for (const SimFilter& f : host.state().filters) {
    if (f.active && agentMatches(f, agent)) out.push_back(&f);
  }
  return out;
}

// The caller must provide 642 writable bytes at rec. Clearing them first makes the gaps between
// fields read as zero rather than as old buffer contents.
void writeRecord(uint8_t* rec, const SimFilter& f, bool fillNames) {
  std::memset(rec, 0, kRecordSize);
  Bytes::putText(rec + 0, 100, f.name, fillNames);
  // the port the filter sits on
  Bytes::putText(rec + 100, 64, uuidSpaced(f.vmUuid));
  Bytes::putText(rec + 164, 32, f.agent);
  // The index keeps its low 24 bits and the top byte is set to 1, so index 2 is stored as
  // 0x01000002.
  Bytes::put32(rec + 196, (f.vnicIndex & 0xFFFFFF) | (1u << 24));
  Bytes::putText(rec + 204, 100, f.agent, fillNames);
  Bytes::putText(rec + 304, 128, uuidSpaced(f.vmUuid));
  Bytes::put32(rec + 432, f.vnicIndex);
  Bytes::put32(rec + 436, f.flowFlags);
  // The space from 448 up to the text at 608 has room for 20 counters of 8 bytes.
  for (size_t i = 0; i < f.stats.size(); ++i) Bytes::put64(rec + 448 + 8 * i, f.stats[i]);
  Bytes::putText(rec + 608, 32, f.serviceProfile);
  Bytes::put16(rec + 640, f.hash);
}

void filterCount(SimHost& host, SimRequest& req) {
  uint32_t count = static_cast<uint32_t>(selected(host, req).size());
  if (req.countOverride) count = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kCount, count);
}

void filterList(SimHost& host, SimRequest& req) {
  std::vector<uint8_t>& buffer = req.buffer(0);
  // The capacity is what the caller sent, whatever its size word claims.
  uint32_t claimed = Bytes::get32(req.block(), kBufferSize);
  // With a 2000-byte buffer and a claim of 1300, the capacity is 1300: two records take 1284 bytes
  // and a third would need 1926, so the loop stops at two.
  size_t capacity = buffer.size() < claimed ? buffer.size() : claimed;
  auto filters = selected(host, req);
  size_t written = 0;
  for (const SimFilter* f : filters) {
    if ((written + 1) * kRecordSize > capacity) break;
    writeRecord(buffer.data() + written * kRecordSize, *f, req.namesWithoutNul);
    ++written;
  }
  uint32_t count = static_cast<uint32_t>(written);
  // The override changes only the reported number; the records written stay as they are.
  if (req.countOverride) count = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kCount, count);
}

}  // namespace

void registerFilterListHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 0x14, filterCount);
  host.registerDevice(Platform::DeviceKind::Qrel, 0x15, filterList);
}

}  // namespace Sim
