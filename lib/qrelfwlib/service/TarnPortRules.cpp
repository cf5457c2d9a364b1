#include "service/TarnPortRules.h"

#include "service/TarnLog.h"
#include "service/TarnRuleDeployer.h"
#include "services/QrelFWRuleService.h"

namespace QrelTarn {

namespace {

// Rules in force on the port: deployed, or, without any, the port's removed.
FWStatus_t PutInForce(ITarnRuleDeployer& deployer, FWLibHandle_t lib, const pyx_port_t& port,
                      CQrelFWRuleService* rules, bool restoring) {
  if (rules == nullptr) return deployer.cleanupKernelRuleSets(lib, port);
  return restoring ? deployer.restore(lib, port, rules) : deployer.apply(lib, port, rules);
}

}  // namespace

TarnStatus DeployPortRules(FWLibHandle_t lib, const pyx_port_t& port, const std::string& profile,
                           const std::shared_ptr<CQrelFWRuleService>& rules,
                           TarnPortRules& inForce) {
  ITarnRuleDeployer& deployer = TarnRuleDeployer();
  const FWStatus_t deployed = PutInForce(deployer, lib, port, rules.get(), false);
  if (deployed == FW_STATUS_OK) {
    inForce.known = true;
    inForce.profile = profile;
    inForce.rules = rules;
    return TarnStatus::Ok;
  }
  if (deployed == FW_STATUS_PORT_NOT_FOUND) {
    // No filter of the port is left: nothing is in force, and nothing to put back.
    Log(LOG_ERR, "[ERROR] Port %s.%d agent %s not found\n", port.id().c_str(),
        static_cast<int>(port.index()), port.agent().c_str());
    inForce = TarnPortRules{};
    inForce.known = true;
    return TarnStatus::NotFound;
  }
  if (rules != nullptr)
    Log(LOG_ERR, "[ERROR] Unable to deploy Ruleset config %s\n", rules->id().c_str());
  const TarnStatus failed = rules != nullptr ? TarnStatus::InvalidInput : TarnStatus::Failed;
  // The port may hold part of the new rules: it gets a whole ruleset back.
  const bool back = inForce.known;
  const std::shared_ptr<CQrelFWRuleService> whole = back ? inForce.rules : rules;
  if (PutInForce(deployer, lib, port, whole.get(), true) == FW_STATUS_OK) {
    Log(LOG_ERR, "[ERROR] Port %s.%d agent %s keeps the rules of %s\n", port.id().c_str(),
        static_cast<int>(port.index()), port.agent().c_str(),
        back ? inForce.profile.c_str() : profile.c_str());
    if (!back) {
      inForce.known = true;
      inForce.profile = profile;
      inForce.rules = rules;
    }
    return failed;
  }
  Log(LOG_ERR, "[ERROR] Port %s.%d agent %s holds rules the store cannot name\n", port.id().c_str(),
      static_cast<int>(port.index()), port.agent().c_str());
  inForce.known = false;
  inForce.profile = profile;
  inForce.rules.reset();
  return failed;
}

}  // namespace QrelTarn
