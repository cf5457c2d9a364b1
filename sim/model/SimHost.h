// The simulated host: stands in for the firewall kernel module behind
// /dev/qrel, the filter-table device, the VM-socket device and the hypervisor
// calls, with real state (HostState) seeded from a host description file.
//
// Requests arrive already marshalled (Platform::DeviceCall: copies of the
// header, block and buffers).  Before a handler runs, the host checks what
// every request must satisfy: a known request number, a block of the table's
// size, the header's length word where the request fixes it, and the buffers
// the table names.  Handlers write only into those copies and never resize
// them, so an answer can never exceed a length the caller gave.
//
// Request handlers live one family per file and are registered in
// Handlers.cpp.  Faults (Faults.h) are applied here, before the handler.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Faults.h"
#include "HostState.h"
#include "LibraryOpcodes.h"
#include "platform/Platform.h"
#include "platform/RequestTable.h"

namespace Sim {

class SimHost;

// One device request as a handler sees it.
class SimRequest {
 public:
  SimRequest(Platform::DeviceKind device, Platform::DeviceCall& call)
      : device_(device), call_(call) {}

  Platform::DeviceKind device() const { return device_; }
  uint32_t number() const { return call_.request; }
  std::vector<uint8_t>& block() { return call_.block; }
  // The i-th buffer the block points to; empty when the caller gave none.
  std::vector<uint8_t>& buffer(size_t i) { return call_.buffers.at(i); }
  uint32_t headerLength() const;

  // The kernel's status word in the request header (firewall device only).
  void setStatus(int32_t status);
  // The device call itself fails with this error number.
  void fail(int err);

  // Faults that shape the answer, taken for this request before the handler.
  std::optional<int64_t> countOverride;
  bool namesWithoutNul = false;
  bool badState = false;

 private:
  Platform::DeviceKind device_;
  Platform::DeviceCall& call_;
};

using DeviceHandler = std::function<void(SimHost&, SimRequest&)>;
using HypervisorHandler = std::function<void(SimHost&, Platform::HvCall&)>;

class SimHost : public Platform::Host {
 public:
  SimHost();

  // Replaces the whole state with the one a host description gives.
  void load(const nlohmann::json& description);

  int openDevice(const std::string& path, int flags) override;
  void deviceRequest(const std::string& path, Platform::DeviceCall& call) override;
  void hypervisorCall(Platform::HvCall& call) override;

  // Runs one control command (see qrelsim); returns its exit status.
  int control(const std::vector<std::string>& args, std::string& out);

  // headerLength: the length word the request must carry, 0 for any.
  void registerDevice(Platform::DeviceKind device, uint32_t request, uint32_t headerLength,
                      DeviceHandler handler);
  void registerHypervisor(uint32_t call, HypervisorHandler handler);

  // Handlers run with the host's lock held and may use the state freely.
  HostState& state() { return state_; }
  FaultList& faults() { return faults_; }
  // Handlers of the library messages' opcodes (request 15, the socket peer).
  OpcodeTable& libraryOpcodes() { return libraryOpcodes_; }
  bool stopRequested() const { return stop_; }

 private:
  struct DeviceEntry {
    uint32_t headerLength;
    DeviceHandler handler;
  };
  struct Received {
    std::vector<uint8_t> header;
    std::vector<uint8_t> block;
    std::vector<std::vector<uint8_t>> buffers;
  };

  std::mutex mutex_;
  HostState state_;
  FaultList faults_;
  OpcodeTable libraryOpcodes_;
  std::map<std::pair<Platform::DeviceKind, uint32_t>, DeviceEntry> devices_;
  std::map<uint32_t, HypervisorHandler> hypervisor_;
  std::map<std::pair<Platform::DeviceKind, uint32_t>, Received> received_;
  bool stop_ = false;
};

bool parseDeviceName(const std::string& word, Platform::DeviceKind& kind);

}  // namespace Sim
