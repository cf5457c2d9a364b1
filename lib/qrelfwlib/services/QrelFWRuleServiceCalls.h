// The rule service behind the RuleService_* entry points, for the
// service-insertion store as well: a missing argument answers 3, a library
// failure its status; other exceptions pass through.
#pragma once

#include "qrelfw/FWRuleService.h"

namespace QrelFirewall {

FWStatus_t NewRuleService(const tarn::RuleSet* msg, CQrelFWRuleService** out);
FWStatus_t NewRuleServiceFromFile(const char* path, CQrelFWRuleService** out);
FWStatus_t NewRuleServiceFromBuffer(const void* data, uint32_t size, CQrelFWRuleService** out);
FWStatus_t FreeRuleService(CQrelFWRuleService* service);
FWStatus_t GetRuleServiceRuleSet(const CQrelFWRuleService* service, tarn::RuleSet* out);
FWStatus_t CheckRuleService(CQrelFWRuleService* service);
FWStatus_t ApplyRuleService(FWLibHandle_t lib, pyx_port_t* port, CQrelFWRuleService* service);
FWStatus_t RestoreRuleService(FWLibHandle_t lib, pyx_port_t* port, CQrelFWRuleService* service);
FWStatus_t UpdateRuleServiceContainers(FWLibHandle_t lib, pyx_port_t* port,
                                       CQrelFWRuleService* service,
                                       const std::set<std::string>* changed);
FWStatus_t CleanupRuleServiceKernelRuleSets(FWLibHandle_t lib, pyx_port_t* port);
FWStatus_t CleanupUnusedContainers(const std::vector<CQrelFWRuleService*>* services);

}  // namespace QrelFirewall
