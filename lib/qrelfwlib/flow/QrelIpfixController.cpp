/*
 * Guards one configuration and one export module with a static lock and keeps the two in step.
 * Public operations take mIpfixLock and pass the work on; applyLocked then creates or drops the
 * module according to the applied state. Flow batches arrive through ExportFlowBatch, which
 * getInstance registers when it creates the singleton, and go on to the module's addRecords.
 * sendRecords later drives the module's send with the applied domain id.
 */
#include "flow/QrelIpfixController.h"

#include "flow/FlowBatchHandOff.h"
#include "flow/QrelIpfixGuard.h"
#include "locks/ScopedLock.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWReentry.h"

namespace QrelFirewall {

CQrelIpfixController* CQrelIpfixController::mpInstance = nullptr;
// Covers only the creation of the singleton and is separate from mIpfixLock, which covers the work
// on a controller.
Locks::Mutex CQrelIpfixController::mInstanceLock;
// Static, hence shared by all controllers, so that lockHeldByCurrentThread can answer without an
// instance.
Locks::Mutex CQrelIpfixController::mIpfixLock;

CQrelIpfixController* CQrelIpfixController::getInstance() {
  Locks::ScopedLock lock(mInstanceLock);
  if (mpInstance == nullptr) {
    // If the constructor throws, mpInstance stays null, no hand-off is registered and the next
    // call tries again.
    mpInstance = new CQrelIpfixController();
    // From now on the flow tables' batches come here while export is on.
    setFlowBatchHandOff(ExportFlowBatch);
  }
  return mpInstance;
}

// The module keeps a raw pointer to the collector manager that mConfig owns, so mConfig must be
// built first, as the member order ensures. The module exists from the start, although export is
// off until an apply enables it.
CQrelIpfixController::CQrelIpfixController(std::string firewallScript)
    : mConfig(std::make_unique<CQrelIpfixConfig>(std::move(firewallScript))),
      mModule(std::make_unique<CQrelIpfixModule>(mConfig->collectorManager())) {}

CQrelIpfixController::~CQrelIpfixController() {
  // The module goes first because it points into the configuration's collector manager.
  mModule.reset();
  mConfig.reset();
}

void CQrelIpfixController::loadConfigFile(const char* path) {
  Locks::ScopedLock lock(mIpfixLock);
  mConfig->load(path);
}

void CQrelIpfixController::loadConfig(const void* data, uint32_t length) {
  Locks::ScopedLock lock(mIpfixLock);
  mConfig->parse(data, length);
}

uint32_t CQrelIpfixController::saveConfigFile(const char* path) {
  Locks::ScopedLock lock(mIpfixLock);
  return mConfig->save(path);
}

uint32_t CQrelIpfixController::printConfig(fw_pretty_printing_t printer, void* context) {
  Locks::ScopedLock lock(mIpfixLock);
  return mConfig->print(printer, context);
}

void CQrelIpfixController::loadAndApplyConfig(const void* data, uint32_t length) {
  Locks::ScopedLock lock(mIpfixLock);
  mConfig->parse(data, length);
  applyLocked();
}

void CQrelIpfixController::applyConfig() {
  Locks::ScopedLock lock(mIpfixLock);
  applyLocked();
}

// The caller must hold mIpfixLock. If apply throws, the module stays as it is, together with its
// queues.
void CQrelIpfixController::applyLocked() {
  mConfig->apply();
  if (!mConfig->enabled()) {
    if (mModule && LogLevel(FW_LOG_IPFIX) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Deleting ipfix module as ipfix is disabled\n",
          LogName(FW_LOG_IPFIX));
    // This discards queued records and the sent table. After export is enabled again, a flow
    // counts as new and its first delta is its whole counter.
    mModule.reset();
  } else if (!mModule) {
    if (LogLevel(FW_LOG_IPFIX) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Instantiating ipfixModule as ipfix is enabled\n",
          LogName(FW_LOG_IPFIX));
    mModule = std::make_unique<CQrelIpfixModule>(mConfig->collectorManager());
  }
}

CQrelIpfixModule& CQrelIpfixController::requireModule() {
  if (!mModule) {
    LogError("[ERROR] No Ipfix Module created\n");
    throw CUnsupportedException("Ipfix Module not instantiated");
  }
  return *mModule;
}

void CQrelIpfixController::addRecords(const FWFlowRecord_t* records, uint32_t count,
                                      const char* vnicText) {
  Locks::ScopedLock lock(mIpfixLock);
  // A batch can still arrive after export was switched off; it is dropped without an error.
  if (!mConfig->enabled()) return;
  // The setting is in minutes and the module compares seconds: 5 becomes 300.
  requireModule().addRecords(records, count, vnicText, mConfig->activeFlowTimeout() * 60);
}

void CQrelIpfixController::sendRecords() {
  Locks::ScopedLock lock(mIpfixLock);
  if (!mConfig->enabled()) {
    if (LogLevel(FW_LOG_IPFIX) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Ipfix not enabled, skip sending records\n",
          LogName(FW_LOG_IPFIX));
    return;
  }
  requireModule().send(mConfig->observationDomainId());
}

FWStatus_t ExportFlowBatch(const FWFlowRecord_t* records, uint32_t count, const char* vnicText) {
  // Must come before the lock is taken: a printing function that ends up here would otherwise wait
  // for a lock its own thread holds.
  if (CQrelIpfixController::lockHeldByCurrentThread())
    return RefuseReentry("IpfixController_AddRecords");
  // A null pointer is accepted with a count of 0, since no record is then read.
  if (records == nullptr && count != 0) {
    LogError("[ERROR] AddRecords: no records\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  if (vnicText == nullptr) {
    LogError("[ERROR] AddRecords: no vnic\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return Guard(IpfixConvention{kIpfixCaughtException}, [&] {
    CQrelIpfixController::getInstance()->addRecords(records, count, vnicText);
    return FW_STATUS_OK;
  });
}

}  // namespace QrelFirewall
