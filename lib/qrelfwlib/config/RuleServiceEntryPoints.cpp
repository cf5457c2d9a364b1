// The rule service's flat entry points: library failures become their status.
#include <new>

#include "qrelfw/FWRuleService.h"
#include "services/QrelFWRuleService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

using QrelFirewall::CQrelFWException;

namespace {

// Returns the operation's own status when it finishes. A CQrelFWException thrown inside is logged
// as a warning and its code becomes the status, so code under here may report failure either way.
// The operation must return FWStatus_t on each of its paths.
template <typename Operation>
FWStatus_t guarded(Operation operation) {
  try {
    return operation();
  } catch (const CQrelFWException& e) {
    QrelFirewall::Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()),
                      e.what());
    return e.getCode();
  }
}

// Clears *out before construction and fills it only once the constructor has finished, so a
// creation that fails here leaves null rather than a half-built service. Args travel by value
// unless the caller names a reference type.
template <typename... Args>
FWStatus_t newService(CQrelFWRuleService** out, Args... args) {
  *out = nullptr;
  return guarded([&] {
    auto* service = new (std::nothrow) CQrelFWRuleService(args...);
    // Throwing turns the null of a nothrow new into the same logged status as a failure raised by
    // the constructor.
    if (service == nullptr) throw QrelFirewall::COutOfMemoryException(sizeof(CQrelFWRuleService));
    *out = service;
    return FW_STATUS_OK;
  });
}

}  // namespace

FWStatus_t RuleService_New(const tarn::RuleSet* msg, CQrelFWRuleService** out) {
  if (msg == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Naming the reference type passes the message through uncopied; deduced from *msg, Args would
  // hold a copy of the whole rule set.
  return newService<const tarn::RuleSet&>(out, *msg);
}

FWStatus_t RuleService_NewFromFile(const char* path, CQrelFWRuleService** out) {
  if (path == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return newService(out, path);
}

FWStatus_t RuleService_NewFromBuffer(const void* data, uint32_t size, CQrelFWRuleService** out) {
  // An empty buffer is refused like a null one. These checks return before newService runs, so
  // *out then keeps its old value.
  if (data == nullptr || size == 0 || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return newService(out, data, size);
}

FWStatus_t RuleService_Free(CQrelFWRuleService* service) {
  // Null is reported as an error here, although delete itself would accept it.
  if (service == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  delete service;
  return FW_STATUS_OK;
}

FWStatus_t RuleService_GetRuleSet(const CQrelFWRuleService* service, tarn::RuleSet* out) {
  if (service == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // CopyFrom replaces whatever out held, and the copy stays valid after the service is freed.
  out->CopyFrom(service->ruleSet());
  return FW_STATUS_OK;
}

FWStatus_t RuleService_Apply(FWLibHandle_t lib, pyx_port_t* port, CQrelFWRuleService* service) {
  if (lib == nullptr || port == nullptr || service == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return guarded([&] { return service->apply(lib, port); });
}

FWStatus_t RuleService_UpdateContainers(FWLibHandle_t lib, pyx_port_t* port,
                                        CQrelFWRuleService* service,
                                        const std::set<std::string>* changed) {
  if (lib == nullptr || port == nullptr || service == nullptr || changed == nullptr)
    return FW_STATUS_INVALID_ARGUMENT;
  return guarded([&] { return service->updateContainers(lib, port, *changed); });
}

FWStatus_t RuleService_CleanupKernelRuleSets(FWLibHandle_t lib, pyx_port_t* port) {
  if (lib == nullptr || port == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return guarded([&] { return CQrelFWRuleService::cleanupKernelRuleSets(lib, port); });
}

FWStatus_t RuleService_CleanupUnusedContainers(const std::vector<CQrelFWRuleService*>* services) {
  if (services == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return CQrelFWRuleService::cleanupUnusedContainers(*services);
}
