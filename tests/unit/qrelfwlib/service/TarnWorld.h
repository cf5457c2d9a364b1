// A world for tests that follow the store over many steps: a host with its
// kernel, the store's daemon on it and the daemon's files, with what must
// hold of the kernel after any step.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "TarnHost.h"

namespace QrelTarn::testing {

inline const std::map<std::string, std::string> kFirstContents = {
    {"a", "10.0.0.1"}, {"b", "10.0.0.2"}, {"c", "10.0.0.3"}, {"web", "10.0.0.4"}};

inline std::string Containers(const std::map<std::string, std::string>& contents) {
  std::string text;
  for (const auto& [name, address] : contents) text += IpContainer(name.c_str(), address.c_str());
  return text;
}

// A host with its kernel, its daemon, and the daemon's files.
struct World {
  World() {
    sim.host.load(nlohmann::json::parse(kTwoVnicHost));
    startContainerService();
    daemon = std::make_unique<TarnDaemon>(host, dir.path);
  }
  ~World() {
    daemon.reset();
    CQrelFWContainerService::getInstance()->resetForTest();
  }
  void startContainerService() {
    CQrelFWContainerService::getInstance()->resetForTest();
    EXPECT_EQ(ContainerService_SetConfigPath((dir / "cs.dat").c_str()), FW_STATUS_OK);
  }
  // The daemon stops and starts again from its files, on the same kernel.
  uint32_t restartDaemon() {
    daemon.reset();
    startContainerService();
    daemon = std::make_unique<TarnDaemon>(host, dir.path);
    return daemon->start();
  }
  TarnDaemon& d() { return *daemon; }
  // The running kernel against a start from the saved files on a new one.
  void expectAsRestarted(const std::string& when) {
    SCOPED_TRACE(when);
    const std::string running = ClaimedKernel(sim.host, daemon->store);
    EXPECT_EQ(running, RestartedFromFiles(sim, dir.path));
  }
  // The members of a set that instance's port holds on vNIC `index`, sorted.
  std::string members(uint32_t index, const std::string& agent, const std::string& set) {
    const Sim::SimFilter* port = PortFilter(sim.host, index, agent);
    if (port == nullptr) return "no filter";
    for (const Sim::SimAddrSet& s : port->firewall.addrSets) {
      if (s.name != set) continue;
      std::set<std::string> sorted;
      for (const Sim::SimAddress& a : s.addresses) sorted.insert(Sim::addressToText(a.record));
      std::string text;
      for (const std::string& a : sorted) text += (text.empty() ? "" : " ") + a;
      return text;
    }
    return "none";
  }
  std::string ruleSets(uint32_t index, const std::string& agent) {
    const Sim::SimFilter* port = PortFilter(sim.host, index, agent);
    if (port == nullptr) return "no filter";
    std::string text;
    for (const Sim::SimRuleSet& s : port->firewall.ruleSets)
      text += (text.empty() ? "" : " ") + s.name;
    return text;
  }
  void failNext(uint32_t request, uint32_t skip = 0) {
    sim.host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel, request, Sim::FaultKind::Errno,
                                     EIO, 1, std::nullopt, skip});
  }

  TempDir dir;
  InProcessHost sim;
  ServiceHost host{sim.host};
  std::unique_ptr<TarnDaemon> daemon;
};

// What holds after every step, whatever it answered: no port holds a set
// without its rule, and a port that had rules in force has some while one
// of its filters stays (a port whose every filter went is gone, and a new
// filter makes a new one).
using RootedBefore = std::map<std::string, std::set<std::string>>;
inline void ExpectPortsSound(World& w, const RootedBefore& rootedBefore) {
  EXPECT_EQ(PortFaults(w.sim.host), "");
  const RootedBefore rooted = RootedPorts(w.sim.host);
  for (const auto& [port, filters] : rootedBefore) {
    if (rooted.count(port)) continue;
    for (const std::string& name : filters) {
      EXPECT_EQ(w.host.findFilter(name), nullptr)
          << port << " was left without a rule in force, its filter " << name << " still there";
    }
  }
}

}  // namespace QrelTarn::testing
