// The VM-socket device's two requests, each answering one u32 in the block:
// 1976 the address family of VM sockets, 1977 the host's own context id.
// The model picks the values a Linux host gives: family 40, context id 2.
// A host started without a VM-socket peer has no VM sockets: both fail with
// ENOTTY, so a program finds no family and does not keep the device open.
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

constexpr uint32_t kFamily = 40;
constexpr uint32_t kHostContextId = 2;

void answerWith(SimHost& host, uint32_t request, uint32_t value) {
  host.registerDevice(Platform::DeviceKind::Vsock, request, [value](SimHost& h, SimRequest& req) {
    if (!h.hasVmSocketPeer()) return req.fail(ENOTTY);
    Bytes::put32(req.block(), 0, value);
  });
}

}  // namespace

void registerVmSocketHandlers(SimHost& host) {
  answerWith(host, 1976, kFamily);
  answerWith(host, 1977, kHostContextId);
}

}  // namespace Sim
