/*
 * Holds the process-wide choice of rule deployer. It starts at the rule service deployer, can be
 * replaced at run time, and is looked up again on each TarnRuleDeployer call.
 */
#include "service/TarnRuleDeployer.h"

#include "service/TarnLog.h"
#include "service/TarnRuleServiceDeployer.h"
#include "services/QrelFWRuleService.h"

namespace QrelTarn {

namespace {

// Leaves check and restore to the base class: check therefore answers OK, while restore ends in
// apply and is refused.
class UnsupportedDeployer : public ITarnRuleDeployer {
 public:
  FWStatus_t apply(FWLibHandle_t, const pyx_port_t&, CQrelFWRuleService* service) override {
    Log(LOG_ERR, "[ERROR] No rule service to deploy ruleset %s\n", service->id().c_str());
    return kRuleDeployUnsupported;
  }
  // Nothing was ever deployed through it.
  FWStatus_t cleanupKernelRuleSets(FWLibHandle_t, const pyx_port_t&) override {
    return FW_STATUS_OK;
  }
  FWStatus_t updateContainers(FWLibHandle_t, const pyx_port_t&, CQrelFWRuleService* service,
                              const std::set<std::string>&) override {
    Log(LOG_ERR, "[ERROR] No rule service to update containers of ruleset %s\n",
        service->id().c_str());
    return kRuleDeployUnsupported;
  }
};

UnsupportedDeployer gUnsupportedDeployer;
TarnRuleServiceDeployer gDefaultDeployer;
ITarnRuleDeployer* gDeployer = &gDefaultDeployer;

}  // namespace

ITarnRuleDeployer& UnsupportedRuleDeployer() {
  return gUnsupportedDeployer;
}

ITarnRuleDeployer& TarnRuleDeployer() {
  return *gDeployer;
}

void SetTarnRuleDeployer(ITarnRuleDeployer* deployer) {
  // Only the pointer is stored, so an installed deployer must outlive its use; null goes back to
  // the default.
  gDeployer = deployer ? deployer : &gDefaultDeployer;
}

}  // namespace QrelTarn
