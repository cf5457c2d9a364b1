#include "service/TarnRuleServiceDeployer.h"

#include "config/QrelFWRuleService.h"
#include "locks/ScopedLock.h"
#include "qrelfw/FWRuleService.h"

namespace QrelTarn {

struct TarnRuleServiceDeployer::Entry {
  std::string bytes;  // the ruleset the service was made from
  CQrelFWRuleService* service = nullptr;
  ~Entry() {
    if (service) RuleService_Free(service);
  }
};

TarnRuleServiceDeployer::TarnRuleServiceDeployer() = default;
TarnRuleServiceDeployer::~TarnRuleServiceDeployer() = default;

CQrelFWRuleService* TarnRuleServiceDeployer::serviceOf(const tarn::RuleSet& ruleSet, int* status) {
  std::string bytes;
  ruleSet.SerializePartialToString(&bytes);
  std::unique_ptr<Entry>& entry = mServices[ruleSet.id()];
  if (entry && entry->bytes == bytes) return entry->service;
  auto fresh = std::make_unique<Entry>();
  fresh->bytes = std::move(bytes);
  *status = static_cast<int>(RuleService_New(&ruleSet, &fresh->service));
  if (*status != 0) {
    mServices.erase(ruleSet.id());
    return nullptr;
  }
  entry = std::move(fresh);
  return entry->service;
}

int TarnRuleServiceDeployer::apply(FWLibHandle_t lib, const pyx_port_t& port,
                                   const tarn::RuleSet& ruleSet) {
  Locks::ScopedLock lock(mLock);
  int status = 0;
  CQrelFWRuleService* service = serviceOf(ruleSet, &status);
  if (service == nullptr) return status;
  return static_cast<int>(RuleService_Apply(lib, const_cast<pyx_port_t*>(&port), service));
}

int TarnRuleServiceDeployer::cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t& port) {
  return static_cast<int>(RuleService_CleanupKernelRuleSets(lib, const_cast<pyx_port_t*>(&port)));
}

int TarnRuleServiceDeployer::updateContainers(FWLibHandle_t lib, const pyx_port_t& port,
                                              const tarn::RuleSet& ruleSet,
                                              const std::set<std::string>& changed) {
  Locks::ScopedLock lock(mLock);
  int status = 0;
  CQrelFWRuleService* service = serviceOf(ruleSet, &status);
  if (service == nullptr) return status;
  return static_cast<int>(
      RuleService_UpdateContainers(lib, const_cast<pyx_port_t*>(&port), service, &changed));
}

}  // namespace QrelTarn
