#include "service/TarnRuleServiceDeployer.h"

#include "qrelfw/FWRuleService.h"

namespace QrelTarn {

// The entry points take the port as writable; they only read it.
FWStatus_t TarnRuleServiceDeployer::apply(FWLibHandle_t lib, const pyx_port_t& port,
                                          CQrelFWRuleService* service) {
  return RuleService_Apply(lib, const_cast<pyx_port_t*>(&port), service);
}

FWStatus_t TarnRuleServiceDeployer::cleanupKernelRuleSets(FWLibHandle_t lib,
                                                          const pyx_port_t& port) {
  return RuleService_CleanupKernelRuleSets(lib, const_cast<pyx_port_t*>(&port));
}

FWStatus_t TarnRuleServiceDeployer::updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                                                     CQrelFWRuleService* service,
                                                     const std::set<std::string>& changed) {
  return RuleService_UpdateContainers(lib, const_cast<pyx_port_t*>(&port), service, &changed);
}

}  // namespace QrelTarn
