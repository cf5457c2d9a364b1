// Printing the store and dispatching filter events to its vNICs.
#include "locks/ScopedLock.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnLog.h"

namespace QrelTarn {

// Instances that the last instance set left out still count and print here: an import only marks
// them deleted, and they stay in the table until an apply removes them.
TarnStatus CQrelTarnProtoBuf::printInstances(fw_pretty_printing_t fn, void* ctx) const {
  Locks::ScopedLock lock(mPortLock);
  fn(ctx, "Instance Count : %u\n", static_cast<unsigned>(mInstances.size()));
  for (const auto& [id, instance] : mInstances) instance->dump(fn, ctx);
  return TarnStatus::Ok;
}

// One lock spans all three tables, so the counts and the records printed come from the same state,
// with no import in between. Ports still pending are not printed.
TarnStatus CQrelTarnProtoBuf::printProfileSets(fw_pretty_printing_t fn, void* ctx) const {
  Locks::ScopedLock lock(mPortLock);
  fn(ctx, "ProfileSet Count : %u\n", static_cast<unsigned>(mProfileSets.size()));
  for (const auto& [id, set] : mProfileSets) set->dump(fn, ctx);
  fn(ctx, "\nService Profile Count : %u\n", static_cast<unsigned>(mProfiles.size()));
  for (const auto& [id, profile] : mProfiles) profile->dump(fn, ctx);
  fn(ctx, "\nVnic Count: %u\n", static_cast<unsigned>(mPorts.size()));
  for (const auto& [id, vnic] : mPorts) vnic->dump(fn, ctx);
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnProtoBuf::handleFilterEvent(const uint8_t* record, int) {
  if (record == nullptr) {
    Log(LOG_ERR, "[ERROR] Invalid Filter data\n");
    return TarnStatus::MissingArgument;
  }
  const std::string id = FilterVnicId(record);
  Locks::ScopedLock lock(mPortLock);
  // An empty id takes the same path as an unknown one: logged, then Ok, with nothing queued for
  // retry.
  auto it = id.empty() ? mPorts.end() : mPorts.find(id);
  if (it == mPorts.end()) {
    Log(LOG_INFO, "[INFO] Port with Id %s not found in Tarn Port table\n", id.c_str());
    return TarnStatus::Ok;
  }
  Log(LOG_INFO, "[INFO] Handle Filter event for port %s\n", id.c_str());
  // The lock must still be held here, since an apply on another thread could otherwise free this
  // vNIC during the call.
  const TarnStatus status = it->second->handleFilterEvent(record);
  // A filter left without its profile is the next apply's to set up.
  if (status != TarnStatus::Ok) mRetryVnics.insert(id);
  return status;
}

}  // namespace QrelTarn
