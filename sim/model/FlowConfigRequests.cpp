// Flow collection on the firewall device: set (25) and get (26) the flow
// configuration, host-wide (empty name) or of one filter, and set a filter's
// collection flags (27).  The kernel refuses by failing the call: EINVAL for
// a record length that is not whole records or above 1024 of them, ENOENT
// for a filter it does not hold.
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

// Flow configuration block
constexpr size_t kName = 0, kNameWidth = 100, kFlags = 100, kLength = 104;
// Filter-flags request: the filter-list block with one filter record.
constexpr size_t kRecordSize = 642, kRecordSizeWord = 104, kRecordName = 0, kRecordFlags = 436;

// The configuration the block names, or null (with the call failed).
SimFlowConfig* namedConfig(SimHost& host, SimRequest& req) {
  const std::string name = Bytes::text(req.block(), kName, kNameWidth);
  SimFlowState& flow = host.state().flow;
  if (name.empty()) return &flow.hostWide;
  const SimFilter* filter = findActiveFilter(host.state(), name);
  if (filter == nullptr) {
    req.fail(ENOENT);
    return nullptr;
  }
  return &flow.perFilter[filter->name];
}

bool wholeRecords(uint32_t length) {
  return length % kFlowExclusionSize == 0 && length <= kMaxFlowExclusions * kFlowExclusionSize;
}

void setFlowConfig(SimHost& host, SimRequest& req) {
  const uint32_t length = Bytes::get32(req.block(), kLength);
  if (!wholeRecords(length)) return req.fail(EINVAL);
  SimFlowConfig* config = namedConfig(host, req);
  if (config == nullptr) return;
  const std::vector<uint8_t>& buffer = req.buffer(0);
  config->flags = Bytes::get32(req.block(), kFlags);
  config->records.assign(length / kFlowExclusionSize, FlowExclusionRecord{});
  for (size_t i = 0; i < config->records.size(); ++i) {
    std::copy_n(buffer.begin() + static_cast<ptrdiff_t>(i * kFlowExclusionSize), kFlowExclusionSize,
                config->records[i].begin());
  }
}

void getFlowConfig(SimHost& host, SimRequest& req) {
  const uint32_t capacity = Bytes::get32(req.block(), kLength);
  if (!wholeRecords(capacity)) return req.fail(EINVAL);
  SimFlowConfig* config = namedConfig(host, req);
  if (config == nullptr) return;
  std::vector<uint8_t>& buffer = req.buffer(0);
  const size_t fits = std::min(buffer.size() / kFlowExclusionSize, config->records.size());
  for (size_t i = 0; i < fits; ++i) {
    std::copy(config->records[i].begin(), config->records[i].end(),
              buffer.begin() + static_cast<ptrdiff_t>(i * kFlowExclusionSize));
  }
  uint32_t length = static_cast<uint32_t>(fits * kFlowExclusionSize);
  if (req.countOverride) length = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kFlags, config->flags);
  Bytes::put32(req.block(), kLength, length);
}

void setFilterFlags(SimHost& host, SimRequest& req) {
  const std::vector<uint8_t>& record = req.buffer(0);
  if (Bytes::get32(req.block(), kRecordSizeWord) != kRecordSize || record.size() != kRecordSize)
    return req.fail(EINVAL);
  SimFilter* filter = findActiveFilter(host.state(), Bytes::text(record, kRecordName, 100));
  if (filter == nullptr) return req.fail(ENOENT);
  filter->flowFlags = Bytes::get32(record, kRecordFlags);
}

}  // namespace

void registerFlowConfigHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 25, setFlowConfig);
  host.registerDevice(Platform::DeviceKind::Qrel, 26, getFlowConfig);
  host.registerDevice(Platform::DeviceKind::Qrel, 27, setFilterFlags);
}

}  // namespace Sim
