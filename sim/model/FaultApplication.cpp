#include "FaultApplication.h"

namespace Sim {

bool applyDeviceFaults(FaultList& faults, SimRequest& req) {
  const Platform::DeviceKind device = req.device();
  const uint32_t number = req.number();
  if (auto f = faults.take(device, number, FaultKind::Errno)) {
    req.fail(static_cast<int>(f->value));
    return true;
  }
  if (auto f = faults.take(device, number, FaultKind::Status)) {
    req.setStatus(static_cast<int32_t>(f->value));
    return true;
  }
  if (auto f = faults.take(device, number, FaultKind::Count)) req.countOverride = f->value;
  if (faults.take(device, number, FaultKind::NoNul)) req.namesWithoutNul = true;
  if (faults.take(device, number, FaultKind::BadState)) req.badState = true;
  return false;
}

bool applyHypervisorFaults(FaultList& faults, Platform::HvCall& call) {
  if (auto f = faults.take(Platform::DeviceKind::Unknown, call.call, FaultKind::Errno)) {
    call.status = 0xFFFFFFFFu;
    call.error = static_cast<int32_t>(f->value);
    return true;
  }
  if (auto f = faults.take(Platform::DeviceKind::Unknown, call.call, FaultKind::Status)) {
    call.status = static_cast<uint32_t>(f->value);
    return true;
  }
  return false;
}

}  // namespace Sim
