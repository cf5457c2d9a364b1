// The simulated host: stands in for the firewall kernel module behind
// /dev/qrel, the filter-table device, the VM-socket device and the hypervisor
// calls, with real state (HostState) seeded from a host description file.
//
// Requests arrive already marshalled (Platform::DeviceCall: copies of the
// header, block and buffers).  Every one is journalled, then checked against
// the host's own layouts (RequestGate.h); faults are applied
// (FaultApplication.h) before the handler.  Handlers write only into those
// copies and never resize them, so an answer can never exceed a length the
// caller gave.  Request handlers live one family per file and are registered
// in Handlers.cpp; the control tool's commands are ControlTool.cpp.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DeviceNames.h"
#include "Faults.h"
#include "HostState.h"
#include "Journal.h"
#include "LibraryOpcodes.h"
#include "SimRequest.h"
#include "platform/Platform.h"
#include "platform/RequestTable.h"

namespace Sim {

class SimHost;

using DeviceHandler = std::function<void(SimHost&, SimRequest&)>;
using HypervisorHandler = std::function<void(SimHost&, Platform::HvCall&)>;

class SimHost : public Platform::Host {
 public:
  SimHost();

  // Replaces the whole state with the one a host description gives; the
  // journal and pending faults start afresh.
  void load(const nlohmann::json& description);

  int openDevice(const std::string& path, int flags) override;
  void deviceRequest(const std::string& path, Platform::DeviceCall& call) override;
  void hypervisorCall(Platform::HvCall& call) override;

  // The VM-socket peer listens on (contextId, port) from now on.
  void listenVmSocket(uint32_t contextId, uint32_t port);
  // A connection to (contextId, port), journalled: 0 when the peer listens
  // there, else ECONNRESET, as a host with no listener on that address
  // answers.
  int acceptVmSocket(uint32_t contextId, uint32_t port);
  // Whether a VM-socket peer listens anywhere (for handlers, under the lock).
  bool hasVmSocketPeer() const { return !vmSocketPeers_.empty(); }

  // Runs one control command (see qrelsim); returns its exit status.
  int control(const std::vector<std::string>& args, std::string& out);

  // The request must be one of the host's layouts (RequestLayouts.h).
  void registerDevice(Platform::DeviceKind device, uint32_t request, DeviceHandler handler);
  void registerHypervisor(uint32_t call, HypervisorHandler handler);

  // Handlers run with the host's lock held and may use these freely; the
  // control tool reaches them through locked().
  HostState& state() { return state_; }
  FaultList& faults() { return faults_; }
  Journal& journal() { return journal_; }
  // Handlers of the library messages' opcodes (request 15, the socket peer).
  OpcodeTable& libraryOpcodes() { return libraryOpcodes_; }

  template <typename Fn>
  decltype(auto) locked(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn();
  }

  void requestStop() { stop_ = true; }
  bool stopRequested() const { return stop_; }

 private:
  void answer(Platform::DeviceKind kind, Platform::DeviceCall& call);
  void answer(Platform::HvCall& call);

  std::mutex mutex_;
  HostState state_;
  FaultList faults_;
  Journal journal_;
  OpcodeTable libraryOpcodes_;
  std::map<std::pair<Platform::DeviceKind, uint32_t>, DeviceHandler> devices_;
  std::map<uint32_t, HypervisorHandler> hypervisor_;
  std::set<std::pair<uint32_t, uint32_t>> vmSocketPeers_;  // context id, port
  std::atomic<bool> stop_ = false;
};

}  // namespace Sim
