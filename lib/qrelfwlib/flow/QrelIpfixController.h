// The process-wide IPFIX controller: the configuration and the export module,
// which exists while the applied configuration is enabled.  Every operation
// runs under one lock, so configuration changes, record intake and sending
// never interleave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "flow/QrelIpfixConfig.h"
#include "flow/QrelIpfixModule.h"
#include "locks/Mutex.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// A batch of the flow tables for export, as IpfixController_AddRecords takes
// it; what the controller throws comes back as a status.
FWStatus_t ExportFlowBatch(const FWFlowRecord_t* records, uint32_t count, const char* vnicText);

class CQrelIpfixController {
 public:
  static CQrelIpfixController* getInstance();
  // True on a thread that runs a caller's code under the controller's lock
  // (the printing function): it must not lock again.
  static bool lockHeldByCurrentThread() { return mIpfixLock.heldByCurrentThread(); }

  // The singleton's is the host's script; tests name a stand-in.
  explicit CQrelIpfixController(std::string firewallScript = kIpfixFirewallScript);
  ~CQrelIpfixController();
  CQrelIpfixController(const CQrelIpfixController&) = delete;
  CQrelIpfixController& operator=(const CQrelIpfixController&) = delete;

  void loadConfigFile(const char* path);
  void loadConfig(const void* data, uint32_t length);
  // Parses and applies under one hold of the lock, so that no other call
  // sees the message between the two.
  void loadAndApplyConfig(const void* data, uint32_t length);
  uint32_t saveConfigFile(const char* path);
  uint32_t printConfig(fw_pretty_printing_t printer, void* context);
  void applyConfig();
  void addRecords(const FWFlowRecord_t* records, uint32_t count, const char* vnicText);
  void sendRecords();

  CQrelIpfixCollectorManager* getCollectorManager() { return mConfig->collectorManager(); }
  CQrelIpfixConfig* config() { return mConfig.get(); }
  CQrelIpfixModule* module() { return mModule.get(); }

 private:
  CQrelIpfixModule& requireModule();
  void applyLocked();

  static CQrelIpfixController* mpInstance;
  static Locks::Mutex mInstanceLock;
  static Locks::Mutex mIpfixLock;

  std::unique_ptr<CQrelIpfixConfig> mConfig;
  std::unique_ptr<CQrelIpfixModule> mModule;
};

}  // namespace QrelFirewall
