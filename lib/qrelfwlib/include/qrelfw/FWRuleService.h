// A service profile's ruleset deployed on filters through the rule service:
// a layer-2 ruleset "<id>_L2", a layer-3 ruleset "<id>" and the filter's root
// jumping to both; the containers its rules name come from the container
// service.  A missing argument answers 3 (a null library handle too); a
// library failure its status; running out of memory 8 and any other
// failure 5.  A service is the caller's until RuleService_Free and is used
// by one thread at a time; the handle as in qrelfw/FWLib.h.  The calls that
// send through the handle answer 7 from inside the printing hook, and those
// that reach the container service (RuleService_Apply,
// RuleService_UpdateContainers, RuleService_CleanupUnusedContainers) from
// inside any callback that runs under a lock (qrelfw/FWLib.h), before they
// do anything.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWStatus.h"

namespace tarn {
class RuleSet;
}
class CQrelFWRuleService;

// A ruleset refused answers 16 and makes nothing: among them one where a
// side names, as its only address, a container named like one of the
// service's own composite sets ("src<rule id>", "dst<rule id>": the set a
// side of several addresses makes), both being kernel sets of that name, or
// one that gives one rule id composites of other addresses or kinds.  A
// container of such a name among the several addresses of a side is
// accepted: a composite holds its members' addresses, not their sets.
FWStatus_t RuleService_New(const tarn::RuleSet* msg, CQrelFWRuleService** out);
FWStatus_t RuleService_NewFromFile(const char* path, CQrelFWRuleService** out);
FWStatus_t RuleService_NewFromBuffer(const void* data, uint32_t size, CQrelFWRuleService** out);
FWStatus_t RuleService_Free(CQrelFWRuleService* service);
FWStatus_t RuleService_GetRuleSet(const CQrelFWRuleService* service, tarn::RuleSet* out);
// 16, with nothing sent, when a container the rules name is not held by the
// container service (qrelfw/FWContainerService.h) in the kind they name it.
FWStatus_t RuleService_Apply(FWLibHandle_t lib, pyx_port_t* port, CQrelFWRuleService* service);
// A changed container the service no longer holds is sent empty.
FWStatus_t RuleService_UpdateContainers(FWLibHandle_t lib, pyx_port_t* port,
                                        CQrelFWRuleService* service,
                                        const std::set<std::string>* changed);
// Every kernel ruleset and address set of the port.
FWStatus_t RuleService_CleanupKernelRuleSets(FWLibHandle_t lib, pyx_port_t* port);
// Drops from the container service every container none of the services
// uses; when it dropped any and has an auto-save path, its file is saved: a
// save that fails leaves them dropped and answers its status (5).
FWStatus_t RuleService_CleanupUnusedContainers(const std::vector<CQrelFWRuleService*>* services);
