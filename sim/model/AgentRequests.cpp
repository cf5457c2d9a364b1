// Create (23) and destroy (24) an agent on the firewall device.
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

void createAgent(SimHost& host, SimRequest& req) {
  std::string name = Bytes::text(req.block(), 0, 100);
  auto& agents = host.state().agents;
  if (name.empty()) return req.fail(EINVAL);
  // Names are unique in the list, which is why destroyAgent can stop at the first match.
  if (std::find(agents.begin(), agents.end(), name) != agents.end()) return req.fail(EEXIST);
  agents.push_back(name);
}

void destroyAgent(SimHost& host, SimRequest& req) {
  std::string name = Bytes::text(req.block(), 0, 100);
  auto& agents = host.state().agents;
  auto it = std::find(agents.begin(), agents.end(), name);
  // An unknown name, and also an empty one, since createAgent does not store it, answers ENOENT
  // and leaves the list as it was.
  if (it == agents.end()) return req.fail(ENOENT);
  agents.erase(it);
}

}  // namespace

// Both handlers read the name from the first 100 bytes of the request's block.
void registerAgentHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 23, createAgent);
  host.registerDevice(Platform::DeviceKind::Qrel, 24, destroyAgent);
}

}  // namespace Sim
