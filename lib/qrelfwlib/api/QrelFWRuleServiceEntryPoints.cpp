// Nothing thrown leaves the rule service's entry points: running out of
// memory is 8, any other foreign failure 5.
#include "qrelfw/FWRuleService.h"
#include "services/QrelFWRuleServiceCalls.h"
#include "support/QrelFWGuard.h"

using namespace QrelFirewall;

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
  return Guard(ClosedConvention{}, [&] { return ApplyRuleService(lib, port, service); });
}

FWStatus_t RuleService_UpdateContainers(FWLibHandle_t lib, pyx_port_t* port,
                                        CQrelFWRuleService* service,
                                        const std::set<std::string>* changed) {
  return Guard(ClosedConvention{},
               [&] { return UpdateRuleServiceContainers(lib, port, service, changed); });
}

FWStatus_t RuleService_CleanupKernelRuleSets(FWLibHandle_t lib, pyx_port_t* port) {
  return Guard(ClosedConvention{}, [&] { return CleanupRuleServiceKernelRuleSets(lib, port); });
}

FWStatus_t RuleService_CleanupUnusedContainers(const std::vector<CQrelFWRuleService*>* services) {
  return Guard(ClosedConvention{}, [&] { return CleanupUnusedContainers(services); });
}
