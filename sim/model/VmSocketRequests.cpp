// The VM-socket device's two requests, each answering one u32 in the block:
// 1976 the address family of VM sockets, 1977 the host's own context id.
// The model picks the values a Linux host gives: family 40, context id 2.
#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

constexpr uint32_t kFamily = 40;
constexpr uint32_t kHostContextId = 2;

}  // namespace

void registerVmSocketHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Vsock, 1976,
                      [](SimHost&, SimRequest& req) { Bytes::put32(req.block(), 0, kFamily); });
  host.registerDevice(Platform::DeviceKind::Vsock, 1977, [](SimHost&, SimRequest& req) {
    Bytes::put32(req.block(), 0, kHostContextId);
  });
}

}  // namespace Sim
