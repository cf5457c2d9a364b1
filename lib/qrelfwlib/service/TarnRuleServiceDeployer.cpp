#include "service/TarnRuleServiceDeployer.h"

#include "config/QrelFWRuleServiceCalls.h"

namespace QrelTarn {

// The entry points take the port as writable; they only read it.
int TarnRuleServiceDeployer::apply(FWLibHandle_t lib, const pyx_port_t& port,
                                   CQrelFWRuleService* service) {
  return static_cast<int>(
      QrelFirewall::ApplyRuleService(lib, const_cast<pyx_port_t*>(&port), service));
}

int TarnRuleServiceDeployer::cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) {
  return static_cast<int>(
      QrelFirewall::CleanupRuleServiceKernelRuleSets(lib, const_cast<pyx_port_t*>(&port)));
}

int TarnRuleServiceDeployer::updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                                              CQrelFWRuleService* service,
                                              const std::set<std::string>& changed) {
  return static_cast<int>(QrelFirewall::UpdateRuleServiceContainers(
      lib, const_cast<pyx_port_t*>(&port), service, &changed));
}

}  // namespace QrelTarn
