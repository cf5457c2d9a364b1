// Flow records (request 22): the filter is the one on the vNIC of the port at
// 100 whose agent or name is the text at 0.  Phase 1 answers the three
// counts; phase 2 writes a 20-byte prefix and the records that fit the
// buffer, counts what it wrote and, unless byte 201 asks to keep them, takes
// them away.  A count fault replaces the first count of either answer.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

constexpr size_t kText = 0, kTextWidth = 100, kPortId = 100, kPortIdWidth = 64, kPortWord = 196,
                 kPhase = 200, kKeep = 201, kBufferSize = 202, kCounts = 214;
constexpr size_t kPrefix = 20, kKind = 84;
constexpr uint8_t kCountPhase = 1, kRecordPhase = 2;

SimFilter* flowFilter(SimHost& host, SimRequest& req) {
  const std::string text = Bytes::text(req.block(), kText, kTextWidth);
  const std::string id = Bytes::text(req.block(), kPortId, kPortIdWidth);
  const uint32_t index = Bytes::get32(req.block(), kPortWord) & 0xFFFFFFu;
  Uuid uuid{};
  if (!parseUuid(id, uuid)) return nullptr;
  for (SimFilter& f : host.state().filters) {
    if (!f.active || f.vmUuid != uuid || f.vnicIndex != index) continue;
    if (f.name == text || strcasecmp(f.agent.c_str(), text.c_str()) == 0) return &f;
  }
  return nullptr;
}

// Active layer 3/4; active layer 2 and ended layer 3/4; everything else.
size_t countSlot(uint8_t kind) {
  if (kind == 1) return 0;
  if (kind == 2 || kind == 4) return 1;
  return 2;
}

void putCounts(SimRequest& req, const std::array<uint32_t, 3>& counts) {
  std::array<uint32_t, 3> answer = counts;
  if (req.countOverride) answer[0] = static_cast<uint32_t>(*req.countOverride);
  for (size_t i = 0; i < answer.size(); ++i) Bytes::put32(req.block(), kCounts + 4 * i, answer[i]);
}

void flowRecords(SimHost& host, SimRequest& req) {
  SimFilter* filter = flowFilter(host, req);
  if (!filter) return req.fail(ENOENT);
  std::vector<std::array<uint8_t, 246>>& flows = filter->flows;
  const uint8_t phase = req.block().at(kPhase);
  std::array<uint32_t, 3> counts{};
  if (phase == kCountPhase) {
    for (const auto& f : flows) ++counts[countSlot(f[kKind])];
    return putCounts(req, counts);
  }
  if (phase != kRecordPhase) return req.fail(EINVAL);

  std::vector<uint8_t>& buffer = req.buffer(0);
  const size_t capacity = std::min<size_t>(buffer.size(), Bytes::get32(req.block(), kBufferSize));
  size_t written = 0;
  if (capacity >= kPrefix) {
    std::memset(buffer.data(), 0, kPrefix);
    for (const auto& f : flows) {
      const size_t at = kPrefix + written * f.size();
      if (at + f.size() > capacity) break;
      std::memcpy(buffer.data() + at, f.data(), f.size());
      ++counts[countSlot(f[kKind])];
      ++written;
    }
    LE::put32(buffer.data(), 0, static_cast<uint32_t>(written));
  }
  putCounts(req, counts);
  if (req.block().at(kKeep) == 0)
    flows.erase(flows.begin(), flows.begin() + static_cast<std::ptrdiff_t>(written));
}

}  // namespace

void registerFlowRecordHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 22, flowRecords);
}

}  // namespace Sim
