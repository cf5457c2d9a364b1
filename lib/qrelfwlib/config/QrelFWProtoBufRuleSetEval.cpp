// Evaluating a ruleset: per vNIC into its layer-2 and layer-3 rulesets, the
// root set over them and the address sets they name; host-wide into the
// shared address sets.  Pending container updates send only what changed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "config/QrelFWProtoBufRuleSetEvalPorts.h"
#include "config/QrelFWProtoBufSpoofguard.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "kernel/QrelFWCmdList.h"
#include "kernel/QrelFWCmdSetRootRuleSet.h"
#include "kernel/QrelFWCmdSwitch.h"
#include "kernel/QrelFWKernelCall.h"
#include "kernel/QrelFWKernelLists.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleAction.h"
#include "model/QrelFWRuleList.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWRange.h"
#include "support/QrelFWStatusText.h"

namespace QrelFirewall {

namespace {

// Turns the loaded rules into kernel commands and runs them. eval() wraps evaluate(), which looks
// at the pending updates and at whether a vNIC context was given, and then picks a full rebuild
// for that vNIC, a host-wide deployment of address sets, or just the sets an update replaced. A
// rebuild filters the rules into one list per layer while collecting the set names they use, and
// gathers all its commands before running any. posteval() works host-wide and takes no vNIC
// context. The pending names are read here but not cleared.
constexpr size_t kMaxRuleSetName = FWRuleSetID_t::kSize - 1;

// The id starts zeroed and takes at most kSize - 1 bytes, so the name ends in a zero byte; a
// longer name is cut without an error.
FWRuleSetID_t ruleSetId(const std::string& name) {
  FWRuleSetID_t id{};
  std::memcpy(id.id, name.data(), std::min(name.size(), kMaxRuleSetName));
  return id;
}

// A default rule that drops or rejects makes TCP strict the vNIC's default.
bool strictDefault(const PBRule_t& rule) {
  const uint8_t action = rule.rule.actionId();
  // Both conditions must hold: a marked rule that allows gives false, and so does a drop rule
  // without the mark.
  return (rule.rule.marks() & FWRule_t::kDefaultRuleMark) != 0 &&
         (action == CQrelFWRuleAction::kDrop || action == CQrelFWRuleAction::kReject);
}

// The rules a cache picks for these addresses, or all of them.
std::vector<const PBRule_t*> candidates(const PBRuleList_t& all, const IQrelFWRuleSetCache* cache,
                                        const FWAddress_t* addresses, uint32_t count) {
  // A null cache is how the caller asks for the whole list, in its loaded order.
  std::vector<const PBRule_t*> picked;
  if (cache != nullptr) {
    std::vector<const FWAddress_t*> keys;
    for (uint32_t i = 0; i < count; ++i) keys.push_back(&addresses[i]);
    if (cache->getRules(keys, picked)) return picked;
    // A lookup that returns false may have left some rules behind; they would be sent twice once
    // the full list is appended.
    picked.clear();
  }
  for (const auto& rule : all) picked.push_back(rule.get());
  return picked;
}

// An empty list gives true, so the caller checks first that there are addresses.
bool allLinkLocal(const FWAddress_t* ips, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!IsLinkLocalAddress(&ips[i])) return false;
  return true;
}

uint32_t ruleIdOf(const PBRule_t& rule) {
  return rule.rule.id();
}

void addRule(CQrelFWRuleList& list, const PBRule_t& rule) {
  FWRule_t copy = rule.rule;
  list.addRule(CQrelFWRule::newFromMsgBuf(&copy));
}

FWStatus_t configTCPStrict(FWLibHandle_t lib, const pyx_port_t& port, bool on) {
  return RunKernelCall(
      "FW_ConfigTCPStrict", lib, [&] { return new CQrelFWCmdConfigTCPStrict(&port, on); },
      NoCopyOut);
}

}  // namespace

// Turns a library exception into its status code, so the throwing code below needs no status
// plumbing. Other exception types pass through to the caller.
FWStatus_t CQrelFWProtoBufRuleSet::eval(FWLibHandle_t lib, PBEvalContext_t* ctx) {
  try {
    return evaluate(lib, ctx);
  } catch (const CQrelFWException& e) {
    Log(LOG_ERR, "[ERROR] rule evaluation error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
}

FWStatus_t CQrelFWProtoBufRuleSet::evaluate(FWLibHandle_t lib, PBEvalContext_t* ctx) {
  const size_t pendingIp = m_pending_ip_containers.size();
  const size_t pendingMac = m_pending_mac_containers.size();
  // Only pending address containers can lead to the short path. Changed tags or host sets alter
  // which rules apply to a vNIC, which appliesTo() works out anew on each rebuild, so here they
  // change nothing but the trace text.
  if (pendingIp + pendingMac == 0) {
    if (!m_pending_tags.empty()) {
      if (ctx)
        PB_DEBUG(0, "loading rules upon tag update\n");
      else
        PB_DEBUG(0, "loading rules with shared addrsets upon tag update\n");
    } else if (!m_pending_hosts.empty()) {
      if (ctx)
        PB_DEBUG(0, "loading rules upon hostset update\n");
      else
        PB_DEBUG(0, "loading rules with shared addrsets upon hostset update\n");
    } else if (ctx) {
      PB_DEBUG(0, "loading rules\n");
    } else {
      PB_DEBUG(0, "deploy shared addrsets in ruleset\n");
    }
    return ctx ? evaluateVnic(lib, *ctx) : deploySharedAddrSets(lib);
  }
  if (ctx == nullptr) {
    PB_DEBUG(0, "update shared addrsets\n");
    return deployPendingContainers(lib, nullptr);
  }
  // An optimised layer's cache was built over the new addresses: the rules
  // it picks for the vNIC may differ now, so its ruleset is built again.
  if ((!m_l2_optimize || pendingMac == 0) && (!m_l3_optimize || pendingIp == 0)) {
    // Example: with only the layer-3 cache in use, a MAC update has pendingIp 0 and ends here,
    // while an IP update goes on to the full rebuild below.
    PB_DEBUG(0, "loading pending containers\n");
    return deployPendingContainers(lib, ctx);
  }
  PB_DEBUG(0, "loading pending container rules\n");
  return evaluateVnic(lib, *ctx);
}

// Gathers the sets, both rulesets, the root and the removals in one command list, runs it, and
// then sets TCP strictness in a separate kernel call. An exception while the commands are being
// gathered ends the method before any of them runs.
FWStatus_t CQrelFWProtoBufRuleSet::evaluateVnic(FWLibHandle_t lib, const PBEvalContext_t& ctx) {
  // "<id>_L2" is cut to the kernel's name field; only when the cut leaves the
  // layer-3 name itself would one ruleset replace the other.
  const std::string l3Name(mContext.id, strnlen(mContext.id, sizeof mContext.id));
  // An id two bytes below the limit keeps "_L" of the suffix and one byte below keeps "_", so both
  // still differ from the layer-3 name. An id exactly at the limit loses the whole suffix and is
  // refused.
  const std::string l2Name = (l3Name + "_L2").substr(0, kMaxRuleSetName);
  if (l2Name == l3Name)
    throw CUnsupportedException(FW_STATUS_NAME_TOO_LONG,
                                "ruleset id is too long for its layer-2 name");

  pyx_port_t port = ctx.port;
  // The names are read where they are needed, so the requests keep their order.
  KernelLists_t kernel;
  kernel.sharedAddrSets = ReadSharedAddrSets(lib, &port);
  // When address sets are shared, deploySharedAddrSets() sends them host-wide, so this evaluation
  // neither creates nor removes sets for the port.
  const bool shared = kernel.sharedAddrSets;
  const EvalVnic vnic = EvalVnicOf(port);
  PB_DEBUG(0, "creating ruleset cmd list for %s.%d\n", port.id().c_str(),
           static_cast<int>(port.index()));

  auto commands = std::make_unique<CQrelFWCmdList>();
  auto l2Rules = std::make_unique<CQrelFWRuleList>();
  auto l3Rules = std::make_unique<CQrelFWRuleList>();
  PBStringSet_t referenced, created;
  const FWVnicId_t* vnicId = vnic.known ? &vnic.id : nullptr;

  const bool macs = ctx.macCount != 0 && ctx.macs != nullptr;
  if (!m_l2_optimize)
    PB_DEBUG(1, "L2 rule optimization is disabled\n");
  else if (!macs)
    PB_DEBUG(1, "No MAC address for vnic\n");
  // The cache only narrows the candidates by address; appliesTo() still decides on each one.
  // Without optimisation or without a MAC address, the null cache makes every layer-2 rule a
  // candidate.
  addMatchingRules(2,
                   candidates(m_l2_rules, m_l2_optimize && macs ? m_l2_cache.get() : nullptr,
                              ctx.macs, ctx.macCount),
                   *l2Rules, referenced, vnicId, ctx.hostId);

  const bool ips = ctx.ipCount != 0 && ctx.ips != nullptr;
  // A single address that is not link-local is enough to use the cache, and then all the
  // addresses, link-local ones included, serve as keys.
  const bool linkLocal = ips && allLinkLocal(ctx.ips, ctx.ipCount);
  if (!m_l3_optimize)
    PB_DEBUG(1, "L3 rule optimization is disabled\n");
  else if (!ips)
    PB_DEBUG(1, "No IP address for vnic\n");
  else if (linkLocal)
    PB_DEBUG(1, "All IPs of vnic are local link address\n");
  const PBRule_t* lastL3 = addMatchingRules(
      3,
      candidates(m_l3_rules, m_l3_optimize && ips && !linkLocal ? m_l3_cache.get() : nullptr,
                 ctx.ips, ctx.ipCount),
      *l3Rules, referenced, vnicId, ctx.hostId);
  // Only the last layer-3 rule added counts, so the result depends on rule order. With no layer-3
  // rule for this vNIC the default is not strict.
  const bool strict = lastL3 != nullptr && strictDefault(*lastL3);

  // A set list that cannot be built throws: rules naming missing sets are never sent.
  if (!shared) commands->merge(containerCmds(referenced).get());
  // The counts are taken now because release() below hands the lists over to the commands.
  const int l2Count = l2Rules->getRuleCount();
  const int l3Count = l3Rules->getRuleCount();
  commands->add(
      new CQrelFWCmdCreateRuleSet(nullptr, ruleSetId(l2Name), FWRuleSetID_t{}, l2Rules.release()));
  // Names in `created` are passed to the search for stale rulesets, so that the ones just queued
  // are not taken for leftovers.
  created.insert(l2Name);
  PB_DEBUG(0, "!!! created layer2 ruleset %s_L2: %d rules\n", l3Name.c_str(), l2Count);
  commands->add(
      new CQrelFWCmdCreateRuleSet(nullptr, ruleSetId(l3Name), FWRuleSetID_t{}, l3Rules.release()));
  created.insert(l3Name);
  PB_DEBUG(0, "!!! created layer3 ruleset %s: %d rules\n", l3Name.c_str(), l3Count);
  PB_DEBUG(0, "!!! set root ruleset %s:%s\n", l3Name.c_str(), l2Name.c_str());
  // The root names both rulesets, so it is queued after the commands that create them.
  commands->add(new CQrelFWCmdSetRootRuleSet(nullptr, ruleSetId(l3Name), ruleSetId(l2Name)));
  // The queued commands have not run yet, so this reads the rulesets as they were before this
  // evaluation. Removals are queued behind the new root, when the old rulesets are no longer
  // needed.
  kernel.ruleSetsRead = ReadKernelRuleSets(lib, &port, kernel.ruleSets);
  if (auto stale = GetStaleRuleSetCmds(kernel, created)) commands->merge(stale.get());
  if (!shared) {
    // The port's spoofguard set is the spoofguard's, not an earlier ruleset's.
    PBStringSet_t keep = referenced;
    keep.insert(CQrelFWProtoBufSpoofguard::kSharedSetName);
    kernel.containersRead = ReadKernelContainers(lib, &port, kernel.containers);
    if (auto stale = GetStaleContainerCmds(kernel, keep)) commands->merge(stale.get());
  }

  const FWStatus_t status = commands->eval(lib, &port, 0);
  // On failure the port keeps its present TCP strict setting.
  if (status != FW_STATUS_OK) return status;
  // The global setting wins over whatever the default rule says, in both directions: it can also
  // turn strictness off under a default drop.
  if (m_tcp_strict_by_global) {
    PB_DEBUG(0, "%s TCP strict policy due to global config.\n",
             m_tcp_strict ? "Enabling" : "Disabling");
    return configTCPStrict(lib, port, m_tcp_strict != 0);
  }
  PB_DEBUG(0, "%s TCP strict policy due to default %s rule.\n", strict ? "Enabling" : "Disabling",
           strict ? "drop" : "allow");
  return configTCPStrict(lib, port, strict);
}

// Appends the candidates that apply to the vNIC, with the sets they name;
// the last one added, or null.
const PBRule_t* CQrelFWProtoBufRuleSet::addMatchingRules(
    int layer, const std::vector<const PBRule_t*>& rules, CQrelFWRuleList& list,
    PBStringSet_t& referenced, const FWVnicId_t* vnic, const char* hostId) const {
  // Stays null when no rule applies.
  const PBRule_t* last = nullptr;
  for (const PBRule_t* rule : rules) {
    if (!appliesTo(*rule, vnic, hostId)) {
      // Only a rule with a scope can fail to apply.
      PB_DEBUG(0, "ignored layer%d rule %d: [vnic %d, tag %d, host %d]\n\n", layer, ruleIdOf(*rule),
               static_cast<int>(rule->scope->vnics.size()),
               static_cast<int>(rule->scope->tags.size()),
               static_cast<int>(rule->scope->hosts.size()));
      continue;
    }
    addRule(list, *rule);
    PB_DEBUG(0, "added layer%d rule %d\n", layer, ruleIdOf(*rule));
    // References are collected only for rules that were added, so a rule skipped for this vNIC
    // does not bring its sets along.
    addReferences(*rule, referenced);
    last = rule;
  }
  return last;
}

// Host sets first, then the vNIC itself, then its tags; a vNIC whose id does
// not parse (null) is matched by host sets only.
bool CQrelFWProtoBufRuleSet::appliesTo(const PBRule_t& rule, const FWVnicId_t* vnic,
                                       const char* hostId) const {
  // This test must come first, because the code below dereferences the scope, which a rule without
  // one need not have.
  if (rule.appliesEverywhere()) return true;
  const PBRuleScope_t& scope = *rule.scope;
  const uint32_t id = ruleIdOf(rule);
  for (const std::string& name : scope.hosts) {
    PB_DEBUG(1, "matching rule %d against hostset %s\n", id, name.c_str());
    auto hosts = m_hosts.find(name);
    // A host set name that is not in the map counts as no match, and the search goes on with the
    // next name; tags below are treated the same way.
    if (hosts != m_hosts.end() && hosts->second->count(hostId) != 0) {
      PB_DEBUG(0, "matched rule appliedon hostset: %s\n", name.c_str());
      return true;
    }
  }
  if (vnic == nullptr) return false;
  PB_DEBUG(1, "matching rule %d against vnic list\n", id);
  if (scope.vnics.count(*vnic) != 0) {
    PB_DEBUG(0, "matched rule appliedon vnic\n");
    return true;
  }
  for (const std::string& name : scope.tags) {
    PB_DEBUG(1, "matching rule %d against tag %s\n", id, name.c_str());
    auto tag = m_tags.find(name);
    if (tag != m_tags.end() && tag->second->count(*vnic) != 0) {
      PB_DEBUG(0, "matched rule appliedon tag: %s\n", name.c_str());
      return true;
    }
  }
  return false;
}

// Refuses a vNIC context, since the work is on the host-wide port. The sets to keep come from all
// rules of both layers, whatever their scope, so a set needed by just one vNIC is kept. No stale
// commands means success.
FWStatus_t CQrelFWProtoBufRuleSet::posteval(FWLibHandle_t lib, PBEvalContext_t* ctx) {
  if (ctx != nullptr) return FW_STATUS_INVALID_ARGUMENT;
  try {
    pyx_port_t port = HostWidePort();
    KernelLists_t kernel;
    kernel.containersRead = ReadKernelContainers(lib, &port, kernel.containers);
    auto stale = GetStaleContainerCmds(kernel, referencedContainers());
    return stale ? stale->eval(lib, &port, 0) : FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    Log(LOG_ERR, "[ERROR] rule post-evaluation error %d: %s\n", static_cast<int>(e.getCode()),
        e.what());
    return e.getCode();
  }
}

// Sends the sets of all rules without asking which vNIC they apply to, since the sets serve the
// whole host. With no set to send it succeeds without a kernel call.
FWStatus_t CQrelFWProtoBufRuleSet::deploySharedAddrSets(FWLibHandle_t lib) {
  std::unique_ptr<CQrelFWCmdList> commands = containerCmds(referencedContainers());
  if (commands->size() == 0) return FW_STATUS_OK;
  pyx_port_t port = HostWidePort();
  const FWStatus_t status = commands->eval(lib, &port, 0);
  PB_DEBUG(1, "%s: %s\n", "deploySharedAddrSets", StatusText(status));
  return status;
}

FWStatus_t CQrelFWProtoBufRuleSet::deployPendingContainers(FWLibHandle_t lib,
                                                           const PBEvalContext_t* ctx) {
  pyx_port_t port = ctx ? ctx->port : HostWidePort();
  // The check is made only for a vNIC: with shared sets, the call without a context carries the
  // update, and repeating it per vNIC would be needless.
  if (ctx && ReadSharedAddrSets(lib, &port)) {
    PB_DEBUG(0, "Ignore container update for specific vnic due to shared container\n");
    return FW_STATUS_OK;
  }
  std::unique_ptr<CQrelFWCmdList> commands = pendingContainerCmds();
  if (commands->size() == 0) return FW_STATUS_OK;
  return commands->eval(lib, &port, 0);
}

}  // namespace QrelFirewall
