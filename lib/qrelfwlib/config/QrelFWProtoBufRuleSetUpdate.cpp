// Changing a loaded ruleset: the optimisation and TCP-strict switches, and
// containers replaced by an address-set configuration, which stay pending
// until the update ends.
#include <memory>
#include <string>

#include "config/PBLog.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

constexpr uint32_t kL2Optimization = 0x1;
constexpr uint32_t kL3Optimization = 0x2;
constexpr uint32_t kTcpStrict = 0x4;
constexpr int kUnknownAddrSet = 2238;
constexpr int kNotATag = 2266;
constexpr int kUnknownTag = 2268;
constexpr int kNotAHostSet = 2308;
constexpr int kUnknownHostSet = 2310;

[[noreturn]] void inconsistent(int where) {
  throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR,
                              ("consistency check failed at " + std::to_string(where)).c_str());
}

// The container as an update takes it: a deleted one is an empty one, so its
// set and the composites that hold it are sent again without its members.
const tarn::Container& asUpdated(const tarn::Container& c, tarn::Container& scratch) {
  if (c.action() != tarn::DELETE) return c;
  scratch = c;
  scratch.clear_address();
  return scratch;
}

// Replaces one named set of a tag or host-set map when its members changed.
template <typename Set, typename Same, typename Build>
void replaceChanged(const tarn::ContainerSet& set, tarn::ContainerType type,
                    std::map<std::string, std::unique_ptr<Set>>& map, PBStringSet_t& updated,
                    PBStringSet_t& pending, int notOfType, int unknown, Same same, Build build,
                    const char* unchangedLine) {
  pending.clear();
  tarn::Container scratch;
  for (const tarn::Container& given : set.container()) {
    const tarn::Container& c = asUpdated(given, scratch);
    if (c.type() != type) inconsistent(notOfType);
    auto found = map.find(c.id());
    if (found == map.end()) inconsistent(unknown);
    if (same(c, *found->second)) {
      if (LogLevel(FW_LOG_PROTOBUF) > 0)
        Log(LOG_DEBUG, unchangedLine, LogName(FW_LOG_PROTOBUF), c.id().c_str());
      continue;
    }
    found->second = build(c);
    updated.insert(c.id());
    pending.insert(c.id());
  }
}

}  // namespace

FWStatus_t CQrelFWProtoBufRuleSet::modify(const PBUpdate_t* update) {
  if (update == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  const struct {
    uint32_t bit;
    uint8_t& flag;
    bool (CQrelFWProtoBufRuleSet::*enable)();
    void (CQrelFWProtoBufRuleSet::*disable)(bool);
  } switches[] = {
      {kL2Optimization, m_l2_optimize, &CQrelFWProtoBufRuleSet::enableL2RuleOptimization,
       &CQrelFWProtoBufRuleSet::disableL2RuleOptimization},
      {kL3Optimization, m_l3_optimize, &CQrelFWProtoBufRuleSet::enableL3RuleOptimization,
       &CQrelFWProtoBufRuleSet::disableL3RuleOptimization},
  };
  for (const auto& s : switches) {
    if (!(update->mask & s.bit)) continue;
    const bool on = (update->values & s.bit) != 0;
    if (on == (s.flag != 0)) continue;
    if (on) {
      (this->*s.enable)();
      if (!s.flag) return FW_STATUS_INTERNAL_ERROR;
    } else {
      (this->*s.disable)(false);
    }
  }
  if (update->mask & kTcpStrict) {
    // Once the global configuration speaks, default rules no longer decide.
    m_tcp_strict_by_global = 1;
    m_tcp_strict = (update->values & kTcpStrict) ? 1 : 0;
    Log(LOG_INFO, "[INFO] %s TCP strict by global config.\n",
        m_tcp_strict ? "Enabled" : "Disabled");
  }
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWProtoBufRuleSet::beginUpdate(CQrelFWProtoBuf* src) {
  if (src == nullptr || src->getCfgType() != QREL_CFG_ADDRSET || src->getObject() == nullptr)
    return FW_STATUS_INVALID_ARGUMENT;
  const auto& set = *static_cast<const tarn::ContainerSet*>(src->getObject());
  if (set.container_size() == 0) return FW_STATUS_INVALID_ARGUMENT;
  const tarn::Container& first = set.container(0);
  if (first.action() != tarn::REPLACE && first.action() != tarn::UPDATE &&
      first.action() != tarn::DELETE)
    Log(LOG_WARNING, "[WARN] container %s has unsupported action %d\n", first.id().c_str(),
        static_cast<int>(first.action()));
  switch (first.type()) {
    case tarn::VNICSET:
      PB_DEBUG(0, "updating tag %s\n", first.id().c_str());
      return updateTags(set);
    case tarn::HOSTSET:
      PB_DEBUG(0, "updating host set %s\n", first.id().c_str());
      return updateHosts(set);
    default:
      PB_DEBUG(0, "updating container %s\n", first.id().c_str());
      return updateAddrSets(set);
  }
}

FWStatus_t CQrelFWProtoBufRuleSet::updateAddrSets(const tarn::ContainerSet& set) {
  // Nothing changes, not even the pending sets of the update before, when
  // one of them would change a container's type or take a rule's own set.
  try {
    for (const tarn::Container& c : set.container()) {
      refuseTypeChange(c);
      refuseRuleSetName(c);
    }
  } catch (const CQrelFWException& e) {
    Log(LOG_ERR, "[ERROR] update addrset error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
  m_pending_ip_containers.clear();
  m_pending_mac_containers.clear();
  bool replaced = false;
  FWStatus_t status = FW_STATUS_OK;
  try {
    tarn::Container scratch;
    for (const tarn::Container& given : set.container()) {
      const tarn::Container& c = asUpdated(given, scratch);
      const std::string& id = c.id();
      if (auto ip = m_ip_containers.find(id); ip != m_ip_containers.end()) {
        ip->second = IPContainer2Set(c);
        m_new_ip_containers.insert(id);
        m_pending_ip_containers.insert(id);
        PB_DEBUG(0, "replaced old ip container %s\n", id.c_str());
      } else if (auto mac = m_mac_containers.find(id); mac != m_mac_containers.end()) {
        mac->second = MACContainer2Set(c);
        m_new_mac_containers.insert(id);
        m_pending_mac_containers.insert(id);
        PB_DEBUG(0, "replaced old mac container %s\n", id.c_str());
      } else {
        inconsistent(kUnknownAddrSet);
      }
      replaced = true;
    }
  } catch (const CQrelFWException& e) {
    // Sets replaced before the failure must still reach the caches below.
    Log(LOG_ERR, "[ERROR] update addrset error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    status = e.getCode();
  }
  // Sets replaced before a failure stay replaced: the caches must see them too.
  if (replaced) rebuildEnabledCaches(false);
  return status;
}

FWStatus_t CQrelFWProtoBufRuleSet::updateTags(const tarn::ContainerSet& set) {
  try {
    replaceChanged(set, tarn::VNICSET, m_tags, m_new_tags, m_pending_tags, kNotATag, kUnknownTag,
                   IsSameVnicSet, VnicContainer2Set, "[DEBUG(%s)] tag %s has not changed\n");
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    // Keeps its own error line; the status goes up unchanged.
    Log(LOG_ERR, "[ERROR] update tag error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
}

FWStatus_t CQrelFWProtoBufRuleSet::updateHosts(const tarn::ContainerSet& set) {
  try {
    replaceChanged(set, tarn::HOSTSET, m_hosts, m_new_hosts, m_pending_hosts, kNotAHostSet,
                   kUnknownHostSet, IsSameHostSet, HostContainer2Set,
                   "[DEBUG(%s)] hostset %s has not changed\n");
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    // Keeps its own error line; the status goes up unchanged.
    Log(LOG_ERR, "[ERROR] update hostset error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
}

FWStatus_t CQrelFWProtoBufRuleSet::endUpdate() {
  bool cleared = false;
  const struct {
    PBStringSet_t& pending;
    const char* line;
  } sets[] = {{m_pending_ip_containers, "[DEBUG(%s)] cleared pending ip container update\n"},
              {m_pending_mac_containers, "[DEBUG(%s)] cleared pending mac container update\n"},
              {m_pending_tags, "[DEBUG(%s)] cleared pending tag update\n"},
              {m_pending_hosts, "[DEBUG(%s)] cleared pending hostset update\n"}};
  for (const auto& set : sets) {
    if (set.pending.empty()) continue;
    if (LogLevel(FW_LOG_PROTOBUF) > 0) Log(LOG_DEBUG, set.line, LogName(FW_LOG_PROTOBUF));
    set.pending.clear();
    cleared = true;
  }
  return cleared ? FW_STATUS_OK : FW_STATUS_UNKNOWN_ERROR;
}

}  // namespace QrelFirewall
