/*
 * Holds the pending faults in the order they were added, with one mutex guarding every access to
 * the list, and translates fault kinds to and from their words through a single table.
 */
#include "Faults.h"

namespace Sim {

void FaultList::add(const Fault& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(f);
}

void FaultList::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultList::take(Platform::DeviceKind device, uint32_t request, FaultKind kind,
                                     std::optional<uint32_t> opcode) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // A fault without an opcode matches whatever the request carries; one with an opcode never
    // matches a request that has none.
    if (it->opcode && it->opcode != opcode) continue;
    if (it->device == device && it->request == request && it->kind == kind) {
      // With skip 2 and times 1, the third matching request gets the fault. The search goes on
      // after a skip, so a later fault may still answer this request.
      if (it->skip > 0) {
        --it->skip;
        continue;
      }
      // Copied first, because erasing invalidates the iterator.
      Fault f = *it;
      if (--it->times == 0) faults_.erase(it);
      return f;
    }
  }
  return std::nullopt;
}

std::vector<Fault> FaultList::list() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

namespace {
struct KindName {
  FaultKind kind;
  const char* name;
};
constexpr KindName kKinds[] = {
    {FaultKind::Errno, "errno"},       {FaultKind::Status, "status"},
    {FaultKind::Count, "count"},       {FaultKind::NoNul, "nonul"},
    {FaultKind::BadState, "badstate"}, {FaultKind::CommandStatus, "cmdstatus"}};
}  // namespace

bool parseFaultKind(const std::string& word, FaultKind& kind) {
  for (const auto& k : kKinds) {
    if (word == k.name) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

const char* faultKindName(FaultKind kind) {
  for (const auto& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

}  // namespace Sim
