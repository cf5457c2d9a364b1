// The rule service's calls: library failures become their status; other
// exceptions pass through to the caller.
#include "services/QrelFWRuleServiceCalls.h"

#include <new>

#include "services/QrelFWRuleService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWGuard.h"

using namespace QrelFirewall;

namespace {

// Turns the free functions of the rule service into status-returning calls around
// CQrelFWRuleService. Each checks its pointers first; creation goes through newService, which
// hands the caller an object to be released with FreeRuleService, and the port operations run as
// lambdas inside this wrapper. No state is kept here: it all lives in the service passed in.
template <typename Operation>
FWStatus_t guarded(Operation operation) {
  return Guard(LibraryFamilyConvention{}, operation);
}

template <typename... Args>
FWStatus_t newService(CQrelFWRuleService** out, Args... args) {
  *out = nullptr;
  // The out pointer is already null here and is set only after construction succeeds, so a
  // constructor that throws on a bad ruleset leaves null behind. The nothrow form covers just the
  // object's own allocation, not exceptions from its constructor.
  return guarded([&] {
    auto* service = new (std::nothrow) CQrelFWRuleService(args...);
    if (service == nullptr) throw COutOfMemoryException(sizeof(CQrelFWRuleService));
    *out = service;
    return FW_STATUS_OK;
  });
}

}  // namespace

FWStatus_t QrelFirewall::NewRuleService(const tarn::RuleSet* msg, CQrelFWRuleService** out) {
  if (msg == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The explicit reference type matters: deduced, Args would be by value and copy the whole
  // message once more before the constructor copies it.
  return newService<const tarn::RuleSet&>(out, *msg);
}

FWStatus_t QrelFirewall::NewRuleServiceFromFile(const char* path, CQrelFWRuleService** out) {
  if (path == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return newService(out, path);
}

FWStatus_t QrelFirewall::NewRuleServiceFromBuffer(const void* data, uint32_t size,
                                                  CQrelFWRuleService** out) {
  // A refusal here returns before newService runs, so *out keeps its old value.
  if (data == nullptr || size == 0 || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return newService(out, data, size);
}

FWStatus_t QrelFirewall::FreeRuleService(CQrelFWRuleService* service) {
  if (service == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  delete service;
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::GetRuleServiceRuleSet(const CQrelFWRuleService* service,
                                               tarn::RuleSet* out) {
  if (service == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The copy replaces what out held and shows the ruleset as prepared: container ids over 35
  // characters appear in their shortened form.
  out->CopyFrom(service->ruleSet());
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::CheckRuleService(CQrelFWRuleService* service) {
  if (service == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Success also leaves the built commands cached in the service, and a later apply reuses them.
  return guarded([&] { return service->checkApplicable(); });
}

FWStatus_t QrelFirewall::ApplyRuleService(FWLibHandle_t lib, pyx_port_t* port,
                                          CQrelFWRuleService* service) {
  if (lib == nullptr || port == nullptr || service == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return guarded([&] { return service->apply(lib, port); });
}

FWStatus_t QrelFirewall::RestoreRuleService(FWLibHandle_t lib, pyx_port_t* port,
                                            CQrelFWRuleService* service) {
  if (lib == nullptr || port == nullptr || service == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return guarded([&] { return service->restore(lib, port); });
}

FWStatus_t QrelFirewall::UpdateRuleServiceContainers(FWLibHandle_t lib, pyx_port_t* port,
                                                     CQrelFWRuleService* service,
                                                     const std::set<std::string>* changed) {
  if (lib == nullptr || port == nullptr || service == nullptr || changed == nullptr)
    return FW_STATUS_INVALID_ARGUMENT;
  // Names the service doesn't use are skipped, and a composite holding several changed names is
  // sent once.
  return guarded([&] { return service->updateContainers(lib, port, *changed); });
}

FWStatus_t QrelFirewall::CleanupRuleServiceKernelRuleSets(FWLibHandle_t lib, pyx_port_t* port) {
  if (lib == nullptr || port == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Needs no service: with nothing counted as in use, the port's listed address sets go too, after
  // its rulesets.
  return guarded([&] { return CQrelFWRuleService::cleanupKernelRuleSets(lib, port); });
}

FWStatus_t QrelFirewall::CleanupUnusedContainers(const std::vector<CQrelFWRuleService*>* services) {
  if (services == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Null entries are skipped; an empty vector means no container counts as in use.
  return CQrelFWRuleService::cleanupUnusedContainers(*services);
}
