/*
 * Holds the simulated host and carries each device request and hypervisor call to the handler
 * registered for it. A call is journalled on arrival, checked, offered to the injected faults,
 * handled if no fault answered it, and journalled again with its result. One mutex guards the
 * state, journal, faults and socket peers, and it stays locked while a handler runs. Handlers must
 * therefore not call back into the methods that lock it.
 */
#include "SimHost.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "ControlTool.h"
#include "FaultApplication.h"
#include "Handlers.h"
#include "RequestGate.h"

namespace Sim {

using Platform::DeviceKind;

SimHost::SimHost() {
  registerAllHandlers(*this);
}

void SimHost::load(const nlohmann::json& description) {
  // Read before the lock is taken, so a bad description throws and leaves the running host, its
  // journal and its faults untouched.
  HostState next = loadHostDescription(description);
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = std::move(next);
  journal_.clear();
  faults_.clear();
}

int SimHost::openDevice(const std::string& path, int /*flags*/) {
  return Platform::deviceKindOf(path) == DeviceKind::Unknown ? ENOENT : 0;
}

void SimHost::registerDevice(DeviceKind device, uint32_t request, DeviceHandler handler) {
  // Fails at registration rather than at the first request, since the layout is what checkRequest
  // later works from.
  if (findRequestLayout(device, request) == nullptr)
    throw std::logic_error("a handler for a request without a layout");
  devices_[{device, request}] = std::move(handler);
}

void SimHost::registerHypervisor(uint32_t call, HypervisorHandler handler) {
  hypervisor_[call] = std::move(handler);
}

void SimHost::deviceRequest(const std::string& path, Platform::DeviceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  const DeviceKind kind = Platform::deviceKindOf(path);
  // Journalled before answer() alters the call, so the arrival shows what the caller sent.
  const size_t line = journal_.arrived(kind, call, findRequestLayout(kind, call.request));
  try {
    answer(kind, call);
  } catch (const std::exception& e) {
    // A fault of the model fails this request; the host goes on serving.
    std::fprintf(stderr, "qrelsimd: request %u failed: %s\n", call.request, e.what());
    // Replaces any result the handler had set before it threw.
    call.result = -1;
    call.error = EIO;
  }
  journal_.answered(line, call);
}

void SimHost::answer(DeviceKind kind, Platform::DeviceCall& call) {
  SimRequest req(kind, call);
  call.result = 0;
  call.error = 0;
  auto handler = devices_.find({kind, call.request});
  const RequestLayout* layout = findRequestLayout(kind, call.request);
  // A request without a handler is treated as one without a layout. checkRequest must refuse a
  // null layout, because the handler is used below without another check.
  if (handler == devices_.end()) layout = nullptr;
  if (int err = checkRequest(layout, call)) return req.fail(err);
  if (applyDeviceFaults(faults_, req)) return;
  // Success is set before the handler runs, so that the handler can still replace it.
  req.setStatus(0);
  handler->second(*this, req);
}

void SimHost::hypervisorCall(Platform::HvCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t line = journal_.arrived(call, hypervisor_.count(call.call) != 0);
  try {
    answer(call);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qrelsimd: call %#x failed: %s\n", call.call, e.what());
    call.status = 0xFFFFFFFFu;
    call.error = EIO;
  }
  journal_.answered(line, call);
}

void SimHost::answer(Platform::HvCall& call) {
  auto it = hypervisor_.find(call.call);
  if (it == hypervisor_.end()) {
    call.status = 0xFFFFFFFFu;
    call.error = ENOSYS;
    return;
  }
  call.status = 0;
  call.error = 0;
  // A fault that answers the call takes the place of the handler, so the state stays unchanged by
  // it.
  if (applyHypervisorFaults(faults_, call)) return;
  it->second(*this, call);
}

void SimHost::listenVmSocket(uint32_t contextId, uint32_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  vmSocketPeers_.emplace(contextId, port);
}

int SimHost::acceptVmSocket(uint32_t contextId, uint32_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a pair announced through listenVmSocket is accepted; both outcomes go into the journal.
  const int error = vmSocketPeers_.count({contextId, port}) != 0 ? 0 : ECONNRESET;
  journal_.vmSocketConnect(contextId, port, error);
  return error;
}

// Takes no lock itself: the mutex is not recursive, so holding it here would block a command that
// calls load() or another locking method. Errors become text and exit code 1.
int SimHost::control(const std::vector<std::string>& args, std::string& out) {
  try {
    return runControl(*this, args, out);
  } catch (const std::exception& e) {
    out = std::string("qrelsim: ") + e.what() + "\n";
    return 1;
  }
}

}  // namespace Sim
