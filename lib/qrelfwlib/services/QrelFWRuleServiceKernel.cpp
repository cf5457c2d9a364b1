// Rule service: the port's kernel rulesets, root and address sets.  The
// create commands are built on the first apply and reused for every later
// port; the stale rulesets to destroy are read from each port in turn.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdClearRootRuleSet.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "kernel/QrelFWCmdDestroyRuleSet.h"
#include "kernel/QrelFWCmdSetRootRuleSet.h"
#include "kernel/QrelFWKernelLists.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleList.h"
#include "qrelfw/FWStatus.h"
#include "services/QrelFWContainerService.h"
#include "services/QrelFWRuleService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWStatusText.h"

using namespace QrelFirewall;

namespace {

constexpr std::string_view kLayer2Suffix = "_L2";

// "<id>_L2" as the kernel's name field holds it.
std::string layer2Name(const std::string& id) {
  return (id + std::string(kLayer2Suffix)).substr(0, sizeof(FWRuleSetID_t::id) - 1);
}

FWRuleSetID_t ruleSetId(const std::string& name) {
  FWRuleSetID_t id{};
  ByteOrder::LE::putText(id.id, 0, sizeof id.id, name);
  return id;
}

// One destroy command per name; null (after the warnings) when one cannot be made.
std::unique_ptr<CQrelFWCmdList> destroyRuleSetCmds(const PBStringSet_t& names) {
  auto list = std::make_unique<CQrelFWCmdList>();
  for (const std::string& name : names) {
    try {
      list->add(new CQrelFWCmdDestroyRuleSet(nullptr, ruleSetId(name)));
      PB_DEBUG(0, "created cmd to destroy ruleset %s\n", name.c_str());
    } catch (const std::bad_alloc&) {
      Log(LOG_WARNING, "[WARN] failed to create command to destroy ruleset %s\n", name.c_str());
      Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(FW_STATUS_OUT_OF_MEMORY),
          StatusText(FW_STATUS_OUT_OF_MEMORY));
      return nullptr;
    }
  }
  return list;
}

// The commands destroying the port's own rulesets other than `keep` into
// `out` (null when there are none); the status of reading the port's list.
FWStatus_t staleRuleSetCmds(FWLibHandle_t lib, const pyx_port_t* port, const PBStringSet_t& keep,
                            std::unique_ptr<CQrelFWCmdList>& out) {
  PBStringSet_t kernel;
  if (FWStatus_t status = ReadKernelRuleSets(lib, port, kernel)) {
    Log(LOG_WARNING, "[WARN] failed to read kernel ruleset list\n");
    return status;
  }
  PBStringSet_t stale;
  for (const std::string& name : kernel)
    if (keep.count(name) == 0) stale.insert(name);
  if (stale.empty()) return FW_STATUS_OK;
  out = destroyRuleSetCmds(stale);
  return out ? FW_STATUS_OK : FW_STATUS_OUT_OF_MEMORY;
}

// Destroys the port's kernel address sets that are not in use: the first
// failure, a list that cannot be read included.  A set left behind would
// outlive the rule that named it.
FWStatus_t destroyKernelAddrSetsBut(FWLibHandle_t lib, const pyx_port_t* port,
                                    const PBStringSet_t& inUse) {
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  PBStringSet_t kernel;
  FWStatus_t status = service->getKernelContainers(lib, port, kernel);
  if (status != FW_STATUS_OK) {
    Log(LOG_WARNING, "[WARN] failed to retrieve kernel containers: %d\n", static_cast<int>(status));
    return status;
  }
  FWStatus_t first = FW_STATUS_OK;
  for (const std::string& name : kernel) {
    if (inUse.count(name) != 0) continue;
    FWStatus_t result = service->destroyKernelAddrSet(lib, port, name);
    PB_DEBUG(0, "deleted unused kernel container %s: %d\n", name.c_str(), static_cast<int>(result));
    if (first == FW_STATUS_OK) first = result;
  }
  return first;
}

}  // namespace

FWStatus_t CQrelFWRuleService::buildCommands() {
  try {
    auto commands = std::make_unique<CQrelFWCmdList>();
    auto layer3 = std::make_unique<CQrelFWRuleList>();
    auto layer2 = std::make_unique<CQrelFWRuleList>();
    for (const auto& entry : mRules) {
      std::unique_ptr<CQrelFWRule> rule(CQrelFWRule::newFromMsgBuf(&entry->rule));
      if (!rule) return FW_STATUS_OUT_OF_MEMORY;
      const bool isLayer3 = entry->rule.hasMatchFlag(FWRule_t::kLayer3);
      if (!(isLayer3 ? layer3 : layer2)->addRule(rule.get())) return FW_STATUS_OUT_OF_MEMORY;
      rule.release();
      PB_DEBUG(0, "added %s rule %d\n", isLayer3 ? "layer3" : "layer2",
               static_cast<int>(entry->rule.id()));
    }
    const std::string l2Name = layer2Name(mId);
    PB_DEBUG(0, "!!! created layer2 ruleset %s_L2: %d rules\n", mId.c_str(),
             static_cast<int>(layer2->getRuleCount()));
    commands->add(
        new CQrelFWCmdCreateRuleSet(nullptr, ruleSetId(l2Name), FWRuleSetID_t{}, layer2.release()));
    PB_DEBUG(0, "!!! created layer3 ruleset %s: %d rules\n", mId.c_str(),
             static_cast<int>(layer3->getRuleCount()));
    commands->add(
        new CQrelFWCmdCreateRuleSet(nullptr, ruleSetId(mId), FWRuleSetID_t{}, layer3.release()));
    PB_DEBUG(0, "!!! set root ruleset %s\n", mId.c_str());
    commands->add(new CQrelFWCmdSetRootRuleSet(nullptr, ruleSetId(mId), ruleSetId(l2Name)));
    mCommands = std::move(commands);
    return FW_STATUS_OK;
  } catch (const std::bad_alloc&) {
    return FW_STATUS_OUT_OF_MEMORY;
  }
}

FWStatus_t CQrelFWRuleService::checkApplicable() {
  // Cut to the kernel's name field, "<id>_L2" of a 63-character id would name
  // the layer-3 ruleset, whose rules would then replace the layer-2 ones.
  // Such an id is refused when the service is made; this stays as a guard.
  if (layer2Name(mId) == mId) {
    Log(LOG_WARNING, "[WARN] ruleset id is too long for its layer2 ruleset: %s\n", mId.c_str());
    return FW_STATUS_NAME_TOO_LONG;
  }
  // Every container the rules name must be held: a rule naming one the
  // container service no longer holds would otherwise match an empty set in
  // its place.
  PBStringSet_t ipNames = mUsedIP, macNames = mUsedMAC;
  for (const auto& [name, composite] : mComposites) {
    if (composite->name != composite->compId) continue;
    (composite->layer2 ? macNames : ipNames)
        .insert(composite->members.begin(), composite->members.end());
  }
  CQrelFWContainerService::getInstance()->requireContainers(ipNames, macNames);
  return mCommands ? FW_STATUS_OK : buildCommands();
}

FWStatus_t CQrelFWRuleService::apply(FWLibHandle_t lib, const pyx_port_t* port) {
  // Nothing is sent before the whole ruleset is known to apply.
  if (FWStatus_t status = checkApplicable()) return status;
  return deploy(lib, port, CQrelFWContainerService::WhenMissing::Refuse);
}

FWStatus_t CQrelFWRuleService::restore(FWLibHandle_t lib, const pyx_port_t* port) {
  if (!mCommands) {
    if (FWStatus_t status = buildCommands()) return status;
  }
  // The rules were in force: a container deleted since is sent empty, as an
  // update sends it.
  return deploy(lib, port, CQrelFWContainerService::WhenMissing::SendEmpty);
}

// The new rules go in before the port's others come off: the root moves
// from the old rulesets to these in one command.  Any step the kernel
// refuses is the result, so that the caller can put back what was in force.
FWStatus_t CQrelFWRuleService::deploy(FWLibHandle_t lib, const pyx_port_t* port,
                                      CQrelFWContainerService::WhenMissing missing) {
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  // The create commands serve every port; what is stale is each port's own.
  std::unique_ptr<CQrelFWCmdList> stale;
  if (FWStatus_t status = staleRuleSetCmds(lib, port, {layer2Name(mId), mId}, stale)) return status;
  for (const std::string& name : mUsedIP) {
    PB_DEBUG(0, "deploying ip container %s\n", name.c_str());
    if (FWStatus_t status = service->deployContainer(lib, port, name, false, missing))
      return status;
  }
  for (const std::string& name : mUsedMAC) {
    PB_DEBUG(0, "deploying mac container %s\n", name.c_str());
    if (FWStatus_t status = service->deployContainer(lib, port, name, true, missing)) return status;
  }
  for (const auto& [name, composite] : mComposites) {
    if (composite->name != composite->compId) continue;
    PB_DEBUG(0, "deploying composite container %s\n", name.c_str());
    if (FWStatus_t status =
            service->deployCompositeContainer(lib, port, composite->compId, composite->addresses,
                                              composite->members, composite->layer2 != 0, missing))
      return status;
  }
  if (FWStatus_t status = mCommands->eval(lib, port, 0)) return status;
  if (stale) {
    if (FWStatus_t status = stale->eval(lib, port, 0)) return status;
  }
  PBStringSet_t inUse = mUsedIP;
  inUse.insert(mUsedMAC.begin(), mUsedMAC.end());
  for (const auto& [name, composite] : mComposites) inUse.insert(name);
  return destroyKernelAddrSetsBut(lib, port, inUse);
}

FWStatus_t CQrelFWRuleService::updateContainers(FWLibHandle_t lib, const pyx_port_t* port,
                                                const NameSet& changed) {
  CQrelFWContainerService* service = CQrelFWContainerService::getInstance();
  // A changed name the service no longer holds was deleted: the port's set
  // of it, and the composites holding it, are sent without its addresses.
  const auto deleted = CQrelFWContainerService::WhenMissing::SendEmpty;
  PBStringSet_t noted;
  for (const std::string& name : changed) {
    const bool ip = mUsedIP.count(name) != 0, mac = mUsedMAC.count(name) != 0;
    if (ip || mac) {
      if (FWStatus_t status = service->deployContainer(lib, port, name, mac, deleted))
        return status;
    }
    for (const auto& [composite, record] : mComposites) {
      if (record->name != record->compId || record->members.count(name) == 0) continue;
      if (noted.insert(composite).second)
        PB_DEBUG(0, "container %s is used by composite container %s\n", name.c_str(),
                 composite.c_str());
    }
  }
  for (const std::string& name : noted) {
    const PBCompositeContainer_t& record = *mComposites.at(name);
    if (FWStatus_t status =
            service->deployCompositeContainer(lib, port, record.compId, record.addresses,
                                              record.members, record.layer2 != 0, deleted))
      return status;
  }
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWRuleService::cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t* port) {
  std::unique_ptr<CQrelFWCmd> clearRoot(new (std::nothrow) CQrelFWCmdClearRootRuleSet(port));
  if (!clearRoot) {
    Log(LOG_WARNING, "[WARN] failed to create cmd to clear root ruleset\n");
    return FW_STATUS_OUT_OF_MEMORY;
  }
  PBStringSet_t kernel;
  // Unsure what the port holds, leave its root alone.
  if (FWStatus_t status = ReadKernelRuleSets(lib, port, kernel)) {
    Log(LOG_WARNING, "[WARN] failed to read kernel ruleset list\n");
    return status;
  }
  if (!kernel.empty()) {
    std::unique_ptr<CQrelFWCmdList> commands = destroyRuleSetCmds(kernel);
    if (!commands) return FW_STATUS_OUT_OF_MEMORY;
    commands->addFront(clearRoot.release());
    if (FWStatus_t status = commands->eval(lib, port, 0)) {
      Log(LOG_WARNING, "[WARN] failed to cleanup kernel rulesets: %u\n", status);
      return status;
    }
  }
  return destroyKernelAddrSetsBut(lib, port, PBStringSet_t{});
}

FWStatus_t CQrelFWRuleService::cleanupUnusedContainers(
    const std::vector<CQrelFWRuleService*>& services) {
  PBStringSet_t ipInUse, macInUse;
  for (const CQrelFWRuleService* service : services) {
    if (service == nullptr) continue;
    for (const std::string& name : service->mUsedIP) {
      PB_DEBUG(0, "ip container in use: %s\n", name.c_str());
      ipInUse.insert(name);
    }
    for (const std::string& name : service->mUsedMAC) {
      PB_DEBUG(0, "mac container in use: %s\n", name.c_str());
      macInUse.insert(name);
    }
    for (const auto& [name, record] : service->mComposites) {
      if (record->name != record->compId) continue;
      PBStringSet_t& inUse = record->layer2 ? macInUse : ipInUse;
      if (record->layer2)
        PB_DEBUG(0, "composite mac container in use: %s\n", name.c_str());
      else
        PB_DEBUG(0, "composite ip container in use: %s\n", name.c_str());
      inUse.insert(name);
      for (const std::string& member : record->members) {
        if (record->layer2)
          PB_DEBUG(0, "mac container in use: %s\n", member.c_str());
        else
          PB_DEBUG(0, "ip container in use: %s\n", member.c_str());
        inUse.insert(member);
      }
    }
  }
  return CQrelFWContainerService::getInstance()->cleanupUnusedContainers(ipInUse, macInUse);
}
