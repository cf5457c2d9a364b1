/*
 * Consumes pending faults for one request or call and turns them into an outcome. Errno is tried
 * before Status, and either one ends the processing with true; for device requests the remaining
 * kinds only set fields that handlers read later, and the result is false.
 */
#include "FaultApplication.h"

#include "LibraryOpcodes.h"
#include "SimBytes.h"

namespace Sim {

namespace {

// The opcode of a library message (request 15), or the operation of an IP
// discovery query (30), which opcode faults match.
std::optional<uint32_t> messageOpcode(SimRequest& req) {
  if (req.device() != Platform::DeviceKind::Qrel) return std::nullopt;
  if (req.number() == kIpDiscoveryQuery) return req.block().at(kIpDiscoveryOperation);
  if (req.number() != 15) return std::nullopt;
  const std::vector<uint8_t>& message = req.buffer(0);
  // A message too short to hold the opcode yields none, so faults tied to an opcode pass it by
  // while those without one still apply.
  if (message.size() < Msg::kCmdOpcode + 4) return std::nullopt;
  // Only the low 16 bits count: 0x00120005 matches a fault for opcode 5.
  return Bytes::get32(message, Msg::kCmdOpcode) & 0xFFFFu;
}

}  // namespace

bool applyDeviceFaults(FaultList& faults, SimRequest& req) {
  const Platform::DeviceKind device = req.device();
  const uint32_t number = req.number();
  const std::optional<uint32_t> opcode = messageOpcode(req);
  // Returning here leaves a pending Status fault unconsumed for a later request.
  if (auto f = faults.take(device, number, FaultKind::Errno, opcode)) {
    req.fail(static_cast<int>(f->value));
    return true;
  }
  if (auto f = faults.take(device, number, FaultKind::Status, opcode)) {
    req.setStatus(static_cast<int32_t>(f->value));
    return true;
  }
  // These kinds combine: one request can use up one of each.
  if (auto f = faults.take(device, number, FaultKind::Count, opcode)) req.countOverride = f->value;
  if (faults.take(device, number, FaultKind::NoNul, opcode)) req.namesWithoutNul = true;
  if (faults.take(device, number, FaultKind::BadState, opcode)) req.badState = true;
  if (auto f = faults.take(device, number, FaultKind::CommandStatus, opcode))
    req.commandStatus = static_cast<uint32_t>(f->value);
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
