// Service instances on the firewall device: create (1), apply (2: replaces
// the instance, or creates it when the module has none of that id),
// destroy (3), count (4) and get (5).
//
// The module fills in the reference count (the profiles naming the instance)
// and the deletion mark when it lists an instance.  An instance that profiles
// still name is only marked on destroy; it goes with its last profile.
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "ServiceRecords.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

using namespace ServiceRecord;

// Gives end() when there is none. The iterator lasts only until an instance is added or erased.
std::vector<SimServiceInstance>::iterator findInstance(HostState& s, const std::string& id) {
  return std::find_if(s.instances.begin(), s.instances.end(),
                      [&](const SimServiceInstance& i) { return i.id == id; });
}

// Counted afresh from the profiles each time, so there is no stored number to keep in step when
// profiles come and go.
uint32_t referenceCount(const HostState& s, const std::string& id) {
  return static_cast<uint32_t>(
      std::count_if(s.profiles.begin(), s.profiles.end(),
                    [&](const SimServiceProfile& p) { return p.instanceId == id; }));
}

// An id that exists is refused even if its instance is marked for deletion; only apply brings such
// an instance back.
void createInstance(SimHost& host, SimRequest& req) {
  std::string id = Bytes::text(req.block(), kInstId, kInstIdWidth);
  if (id.empty()) return req.fail(EINVAL);
  if (findInstance(host.state(), id) != host.state().instances.end()) return req.fail(EEXIST);
  // The request block is kept whole as the record, and getInstances later copies it out again. The
  // id is held separately for the lookups.
  SimServiceInstance inst{id, req.block(), false};
  host.state().instances.push_back(std::move(inst));
}

void applyInstance(SimHost& host, SimRequest& req) {
  std::string id = Bytes::text(req.block(), kInstId, kInstIdWidth);
  if (id.empty()) return req.fail(EINVAL);
  auto it = findInstance(host.state(), id);
  if (it == host.state().instances.end()) {
    host.state().instances.push_back(SimServiceInstance{id, req.block(), false});
    return;
  }
  it->record = req.block();
  // Applying takes back an earlier destroy: the instance then outlives its last profile again.
  it->markedForDeletion = false;
}

void destroyInstance(SimHost& host, SimRequest& req) {
  HostState& s = host.state();
  auto it = findInstance(s, Bytes::text(req.block(), kInstId, kInstIdWidth));
  if (it == s.instances.end()) return req.fail(ENOENT);
  // While a profile names the instance it stays in the list, marked, and is still counted and
  // listed.
  if (referenceCount(s, it->id) > 0) {
    it->markedForDeletion = true;
  } else {
    s.instances.erase(it);
  }
}

// An empty id selects every instance, otherwise at most those with that id. The pointers lead into
// the host's list and are good only while it does not change.
std::vector<const SimServiceInstance*> selected(SimHost& host, SimRequest& req) {
  std::string id = Bytes::text(req.block(), kInstId, kInstIdWidth);
  std::vector<const SimServiceInstance*> out;
  for (const auto& inst : host.state().instances) {
    if (id.empty() || inst.id == id) out.push_back(&inst);
  }
  return out;
}

void countInstances(SimHost& host, SimRequest& req) {
  uint32_t count = static_cast<uint32_t>(selected(host, req).size());
  // When set, the override replaces the true number in the answer.
  if (req.countOverride) count = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kInstQueryCount, count);
}

void getInstances(SimHost& host, SimRequest& req) {
  std::vector<uint8_t>& buffer = req.buffer(0);
  uint32_t claimed = Bytes::get32(req.block(), kInstQueryLength);
  // The smaller of the real buffer and the length the block claims, so neither is overrun.
  size_t capacity = buffer.size() < claimed ? buffer.size() : claimed;
  size_t written = 0;
  for (const SimServiceInstance* inst : selected(host, req)) {
    // Only whole records are written: room for two and a half gives two, and the rest are left out
    // without an error.
    if ((written + 1) * kInstanceSize > capacity) break;
    uint8_t* rec = buffer.data() + written * kInstanceSize;
    std::memcpy(rec, inst->record.data(), kInstanceSize);
    // The reference count and the mark are put into the copy in the buffer; the stored record
    // stays as the client sent it.
    Bytes::put32(rec + kInstRefCount, referenceCount(host.state(), inst->id));
    Bytes::put32(rec + kInstMarked, inst->markedForDeletion ? 1 : 0);
    // Rewrites the id and name fields of the copy only, from the stored texts.
    if (req.namesWithoutNul) {
      Bytes::putText(rec + kInstId, kInstIdWidth, inst->id, true);
      Bytes::putText(rec + kInstName, kInstNameWidth,
                     Bytes::text(inst->record, kInstName, kInstNameWidth), true);
    }
    ++written;
  }
  uint32_t count = static_cast<uint32_t>(written);
  // Changes only the number reported, not the records already written, so the two can differ.
  if (req.countOverride) count = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kInstQueryCount, count);
}

}  // namespace

// The request numbers match the firewall rows in RequestLayouts.cpp, whose block sizes (293 for 1
// to 3, 48 for 4 and 5) the fixed offsets above depend on.
void registerServiceInstanceHandlers(SimHost& host) {
  using Platform::DeviceKind;
  host.registerDevice(DeviceKind::Qrel, 1, createInstance);
  host.registerDevice(DeviceKind::Qrel, 2, applyInstance);
  host.registerDevice(DeviceKind::Qrel, 3, destroyInstance);
  host.registerDevice(DeviceKind::Qrel, 4, countInstances);
  host.registerDevice(DeviceKind::Qrel, 5, getInstances);
}

}  // namespace Sim
