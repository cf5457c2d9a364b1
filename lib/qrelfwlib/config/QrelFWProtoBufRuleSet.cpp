#include "config/QrelFWProtoBufRuleSet.h"

#include <cstring>
#include <map>
#include <string>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/PBRuleSource.h"
#include "config/QrelFWProtoBufAddrSet.h"
#include "config/QrelFWProtoBufRuleSetLog.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

constexpr size_t kMaxContainerId = 35;
constexpr size_t kMaxRuleSetId = 63;

// Container ids name kernel address sets: longer ones are shortened the same
// way wherever they appear, in containers, address specs and appliedOn.
void shortenContainerId(tarn::Container& c) {
  if (c.id().size() <= kMaxContainerId) return;
  char shortId[FWAddrSetID_t::kSize] = {};
  if (!containerid2addrsetid(c.id(), shortId)) throw CIDTooLongException(c.id().c_str());
  PB_DEBUG(0, "normalized container name %s to %s\n", c.id().c_str(), shortId);
  c.set_id(shortId);
}

// Preparation changes only long ids and IP ranges: a spec without either
// stays as it is, and skipping it spares parsing every address twice.
bool needsPreparation(const tarn::AddressSpec& spec) {
  for (const std::string& id : spec.addressids())
    if (id.size() > kMaxContainerId) return true;
  for (const std::string& ip : spec.ipaddress())
    if (ip.find('-') != std::string::npos) return true;
  return false;
}

void prepareSide(tarn::AddressSpec* spec) {
  if (needsPreparation(*spec)) CQrelFWProtoBuf::PrepareAddressSpec(*spec);
}

// The containers that become kernel address sets under their ids.  Tags and
// host sets only select vNICs and hosts, each kind in a map of its own, so an
// id of theirs may also name an address container.
bool isAddressType(int type) {
  return type == tarn::IPSET || type == tarn::MACSET;
}

void logCompanionFailure(const CQrelFWException& e) {
  Log(LOG_ERR, "[ERROR] failed to load updated containers %d: %s\n", static_cast<int>(e.getCode()),
      e.what());
}

template <typename Map, typename Value>
bool replaceEntry(Map& map, const std::string& id, std::unique_ptr<Value> value) {
  auto [it, inserted] = map.try_emplace(id, nullptr);
  it->second = std::move(value);
  return !inserted;
}

}  // namespace

CQrelFWProtoBufRuleSet::CQrelFWProtoBufRuleSet(const char* path) : CQrelFWProtoBuf(path) {
  load();
  loadUpdatedAddrSets((std::string(path) + "_update").c_str());
  rebuildCachesAfterUpdate();
}

CQrelFWProtoBufRuleSet::CQrelFWProtoBufRuleSet(const void* data, uint32_t length)
    : CQrelFWProtoBuf(data, length) {
  load();
}

CQrelFWProtoBufRuleSet::~CQrelFWProtoBufRuleSet() {
  cleanup();
}

void CQrelFWProtoBufRuleSet::load() {
  m_l2_optimize = m_l3_optimize = 0;
  m_tcp_strict_by_global = m_tcp_strict = 0;
  m_l2_cache.reset();
  m_l3_cache.reset();
  // The message lives only while loading, and its rules one at a time: an
  // arena takes the rest's many small parts in a few blocks and frees them at
  // once.
  google::protobuf::Arena arena;
  auto* rset = google::protobuf::Arena::CreateMessage<tarn::RuleSet>(&arena);
  PBRuleSource rules;
  if (!rules.open(rset, data(), length())) {
    cleanup();
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "invalid ruleset config data");
  }
  const bool prepared = prepareRuleSet(rset, rules);
  // What only loading looks up points into maps that updates change later.
  for (auto& checked : m_checked) checked = {};
  m_message_types = {};
  m_composite_roots = {};
  m_side_composites[0] = m_side_composites[1] = nullptr;
  if (!prepared) {
    cleanup();
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "bad ruleset config data");
  }
  enableL2RuleOptimization();
  Log(LOG_INFO, "[INFO] loaded ruleset\n");
}

void CQrelFWProtoBufRuleSet::prepareContainers(tarn::RuleSet* rset) {
  // The address type each id was first given: an IP and a MAC container of
  // one id would both be its one kernel set.
  for (tarn::Container& c : *rset->mutable_container()) {
    shortenContainerId(c);
    const std::string& id = c.id();
    if (isAddressType(c.type())) {
      auto [first, inserted] = m_message_types.try_emplace(id, c.type());
      if (!inserted && first->second != c.type())
        RefuseContainerTypeClash(id, first->second, c.type());
    }
    switch (c.type()) {
      case tarn::VNICSET:
        if (auto set = VnicContainer2Set(c)) replaceEntry(m_tags, id, std::move(set));
        PB_DEBUG(0, "added vnic container %s\n", id.c_str());
        break;
      case tarn::HOSTSET:
        if (auto set = HostContainer2Set(c)) replaceEntry(m_hosts, id, std::move(set));
        PB_DEBUG(0, "added host container %s\n", id.c_str());
        break;
      case tarn::MACSET:
        if (auto set = MACContainer2Set(c)) replaceEntry(m_mac_containers, id, std::move(set));
        PB_DEBUG(0, "added mac container %s\n", id.c_str());
        break;
      case tarn::IPSET:
        PrepareContainer(c);
        if (auto set = IPContainer2Set(c)) replaceEntry(m_ip_containers, id, std::move(set));
        PB_DEBUG(0, "added ip container %s\n", id.c_str());
        break;
      default:
        Log(LOG_WARNING, "[WARN] Ignore unsupported container type: %d\n",
            static_cast<int>(c.type()));
        break;
    }
  }
}

bool CQrelFWProtoBufRuleSet::prepareRuleSet(tarn::RuleSet* rset, PBRuleSource& rules) {
  if (rset->action() != tarn::REPLACE) {
    Log(LOG_ERR, "[ERROR] invalid ruleset action: %d\n", static_cast<int>(rset->action()));
    return false;
  }
  if (rset->id().size() > kMaxRuleSetId) {
    Log(LOG_ERR, "[ERROR] ruleset id %s is too long\n", rset->id().c_str());
    return false;
  }
  try {
    prepareContainers(rset);
    m_l2_rules.reserve(static_cast<size_t>(rules.layer2Rules()));
    m_l3_rules.reserve(static_cast<size_t>(rules.size() - rules.layer2Rules()));
    for (int i = 0; i < rules.size(); ++i) {
      tarn::Rule* rule = rules.next();
      PB_DEBUG(0, "preparing rule %d\n", i);
      bool isLayer2 = rule->rulelayer() == tarn::LAYER2;
      m_side_composites[0] = m_side_composites[1] = nullptr;
      if (rule->has_fromaddress()) {
        prepareSide(rule->mutable_fromaddress());
        createLocalContainers(&rule->fromaddress(), rule->id(), isLayer2, true);
      }
      if (rule->has_toaddress()) {
        prepareSide(rule->mutable_toaddress());
        createLocalContainers(&rule->toaddress(), rule->id(), isLayer2, false);
      }
      auto pbr = std::make_unique<PBRule_t>();
      if (!convertRule(rule, pbr.get())) return false;
      // The record's layer follows the rule's layer, whatever the conversion wrote.
      const uint8_t flags = pbr->rule.matchFlags();
      pbr->rule.setMatchFlags(
          static_cast<uint8_t>(isLayer2 ? flags & ~FWRule_t::kLayer3 : flags | FWRule_t::kLayer3));
      PB_DEBUG(0, "added %s rule %d into rules cache\n", isLayer2 ? "layer2" : "layer3",
               rule->id());
      pbr->index = static_cast<uint32_t>(i);
      (isLayer2 ? m_l2_rules : m_l3_rules).push_back(std::move(pbr));
    }
    std::memset(mContext.id, 0, sizeof mContext.id);
    std::strncpy(mContext.id, rset->id().c_str(), sizeof mContext.id - 1);
    mContext.generationNumber = static_cast<uint64_t>(rset->generationnumber());
    mContext.cfgType = QREL_CFG_RULESET;
    mContext.flag = 1;
    PB_DEBUG(0, "new config is a ruleset\n");
    return true;
  } catch (const CQrelFWException& e) {
    // prepare() answers yes/no after its own error line.
    Log(LOG_ERR, "[ERROR] prepare ruleset error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return false;
  }
}

bool CQrelFWProtoBufRuleSet::convertRule(const tarn::Rule* rule, PBRule_t* pbr) {
  try {
    ConvertRuleRecord(*rule, *this, pbr);
    return true;
  } catch (const CQrelFWException& e) {
    // A rule that does not convert is a no after its own error line.
    Log(LOG_ERR, "[ERROR] convert rule error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return false;
  }
}

int CQrelFWProtoBufRuleSet::heldAddressType(const std::string& id) const {
  if (m_ip_containers.count(id)) return tarn::IPSET;
  if (m_mac_containers.count(id)) return tarn::MACSET;
  return -1;
}

void CQrelFWProtoBufRuleSet::refuseTypeChange(const tarn::Container& c) const {
  const int held = heldAddressType(c.id());
  if (held >= 0 && held != c.type()) RefuseContainerTypeClash(c.id(), held, c.type());
}

int CQrelFWProtoBufRuleSet::ruleSetType(const std::string& id) const {
  const bool renamed = m_renamed_set_names.count(id) != 0;
  const int held = heldAddressType(id);
  if (!renamed && held >= 0) return -1;
  if (held >= 0) return held;
  auto composite = m_composites.find(id);
  if (composite == m_composites.end()) return -1;
  return composite->second->layer2 ? tarn::MACSET : tarn::IPSET;
}

void CQrelFWProtoBufRuleSet::refuseRuleSetName(const tarn::Container& c) const {
  if (!isAddressType(c.type())) return;
  const int held = ruleSetType(c.id());
  if (held < 0) return;
  if (held == c.type()) RefuseContainerAddressClash(c.id());
  RefuseContainerTypeClash(c.id(), held, c.type());
}

void CQrelFWProtoBufRuleSet::loadUpdatedAddrSets(const char* path) {
  try {
    CQrelFWProtoBufAddrSet updates(path);
    const auto* set = static_cast<const tarn::ContainerSet*>(updates.getObject());
    // The address-set loader shortened the ids and split the IP ranges already.
    for (const tarn::Container& c : set->container()) {
      const std::string& id = c.id();
      try {
        if (isAddressType(c.type())) refuseTypeChange(c);
        refuseRuleSetName(c);
      } catch (const CQrelFWException& e) {
        // An address container that would change another's type, or take a
        // rule's own set, as an earlier build could save, is left out alone:
        // the rest still loads.
        logCompanionFailure(e);
        continue;
      }
      const char* kind = nullptr;
      bool replaced = false;
      switch (c.type()) {
        case tarn::VNICSET: {
          auto vnics = VnicContainer2Set(c);
          if (!vnics) continue;
          replaced = replaceEntry(m_tags, id, std::move(vnics));
          m_new_tags.insert(id);
          kind = "vnic";
          break;
        }
        case tarn::HOSTSET: {
          auto hosts = HostContainer2Set(c);
          if (!hosts) continue;
          replaced = replaceEntry(m_hosts, id, std::move(hosts));
          m_new_hosts.insert(id);
          kind = "host";
          break;
        }
        case tarn::MACSET: {
          auto macs = MACContainer2Set(c);
          if (!macs) continue;
          replaced = replaceEntry(m_mac_containers, id, std::move(macs));
          m_new_mac_containers.insert(id);
          kind = "mac";
          break;
        }
        case tarn::IPSET: {
          auto ips = IPContainer2Set(c);
          if (!ips) continue;
          replaced = replaceEntry(m_ip_containers, id, std::move(ips));
          m_new_ip_containers.insert(id);
          kind = "ip";
          break;
        }
        default:
          // The companion only ever holds the kinds above; anything else is passed over.
          continue;
      }
      if (replaced)
        PB_DEBUG(0, "updated %s container %s\n", kind, id.c_str());
      else
        Log(LOG_WARNING, "[WARN] inserted %s container %s\n", kind, id.c_str());
    }
  } catch (const CQrelFWException& e) {
    // The companion file only adds updates: a broken one is logged and loading goes on.
    logCompanionFailure(e);
  }
}

void CQrelFWProtoBufRuleSet::cleanup() {
  disableL2RuleOptimization(true);
  disableL3RuleOptimization(true);
  PB_DEBUG(0, "cleanup %d ip containers\n", static_cast<int>(m_ip_containers.size()));
  m_ip_containers.clear();
  PB_DEBUG(0, "cleanup %d mac containers\n", static_cast<int>(m_mac_containers.size()));
  m_mac_containers.clear();
  m_composite_ids.clear();
  m_used_ip_containers.clear();
  m_used_mac_containers.clear();
  PB_DEBUG(0, "cleanup %d layer2 rules\n", static_cast<int>(m_l2_rules.size()));
  m_l2_rules.clear();
  PB_DEBUG(0, "cleanup %d layer3 rules\n", static_cast<int>(m_l3_rules.size()));
  m_l3_rules.clear();
  PB_DEBUG(0, "cleanup %d tags\n", static_cast<int>(m_tags.size()));
  m_tags.clear();
  PB_DEBUG(0, "cleanup %d hosts\n", static_cast<int>(m_hosts.size()));
  m_hosts.clear();
  PB_DEBUG(0, "cleanup %d composite container map\n", static_cast<int>(m_composites.size()));
  m_composites.clear();
  m_composite_roots.clear();
  m_message_types.clear();
  m_renamed_sets.clear();
  m_renamed_set_names.clear();
}

}  // namespace QrelFirewall
