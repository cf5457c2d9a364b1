// Nothing thrown leaves the rule service's entry points: running out of
// memory is 8, any other foreign failure 5.  The calls that send through a
// handle are refused (7) from inside the printing hook, and those that take
// the container service's lock from any callback that runs under one of the
// library's locks, before they do anything.
#include "api/QrelFWCallbackRefusal.h"
#include "qrelfw/FWRuleService.h"
#include "services/QrelFWContainerService.h"
#include "services/QrelFWRuleServiceCalls.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWPrettyPrinting.h"

using namespace QrelFirewall;

namespace {

enum Needs { kHandle = 1, kContainers = 2 };

template <typename Work>
FWStatus_t refusingReentry(const char* name, int needs, Work&& work) {
  const bool own = ((needs & kHandle) && PrettyPrintingRunning()) ||
                   ((needs & kContainers) && CQrelFWContainerService::lockHeldByCurrentThread());
  // Only the container service's lock is taken in the library's order: a
  // call that needs just a handle stays open to other callbacks.
  if (own || (needs & kContainers))
    if (const FWStatus_t refused = RefuseCallFromCallback(name, own)) return refused;
  return Guard(ClosedConvention{}, work);
}

}  // namespace

FWStatus_t RuleService_New(const tarn::RuleSet* msg, CQrelFWRuleService** out) {
  return Guard(ClosedConvention{}, [&] { return NewRuleService(msg, out); });
}

FWStatus_t RuleService_NewFromFile(const char* path, CQrelFWRuleService** out) {
  return Guard(ClosedConvention{}, [&] { return NewRuleServiceFromFile(path, out); });
}

FWStatus_t RuleService_NewFromBuffer(const void* data, uint32_t size, CQrelFWRuleService** out) {
  return Guard(ClosedConvention{}, [&] { return NewRuleServiceFromBuffer(data, size, out); });
}

FWStatus_t RuleService_Free(CQrelFWRuleService* service) {
  return Guard(ClosedConvention{}, [&] { return FreeRuleService(service); });
}

FWStatus_t RuleService_GetRuleSet(const CQrelFWRuleService* service, tarn::RuleSet* out) {
  return Guard(ClosedConvention{}, [&] { return GetRuleServiceRuleSet(service, out); });
}

FWStatus_t RuleService_Apply(FWLibHandle_t lib, pyx_port_t* port, CQrelFWRuleService* service) {
  return refusingReentry("RuleService_Apply", kHandle | kContainers,
                         [&] { return ApplyRuleService(lib, port, service); });
}

FWStatus_t RuleService_UpdateContainers(FWLibHandle_t lib, pyx_port_t* port,
                                        CQrelFWRuleService* service,
                                        const std::set<std::string>* changed) {
  return refusingReentry("RuleService_UpdateContainers", kHandle | kContainers,
                         [&] { return UpdateRuleServiceContainers(lib, port, service, changed); });
}

FWStatus_t RuleService_CleanupKernelRuleSets(FWLibHandle_t lib, pyx_port_t* port) {
  return refusingReentry("RuleService_CleanupKernelRuleSets", kHandle,
                         [&] { return CleanupRuleServiceKernelRuleSets(lib, port); });
}

FWStatus_t RuleService_CleanupUnusedContainers(const std::vector<CQrelFWRuleService*>* services) {
  return refusingReentry("RuleService_CleanupUnusedContainers", kContainers,
                         [&] { return CleanupUnusedContainers(services); });
}
