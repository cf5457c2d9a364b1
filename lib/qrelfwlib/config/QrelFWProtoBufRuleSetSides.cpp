// Rule sides of a ruleset: local containers for inline address lists,
// composite containers for sides naming several containers, and the address
// record each side gets.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "config/PBIPText.h"
#include "config/PBLog.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "config/QrelFWProtoBufRuleSetLog.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWAddressRecordText.h"
#include "support/QrelFWException.h"
#include "support/QrelFWHash.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

constexpr int kLocalIpOnLayer2 = 462;
constexpr int kLocalMacOnLayer3 = 481;
constexpr int kInlineIpOnLayer2 = 1043;
constexpr int kInlineMacOnLayer3 = 1060;
constexpr int kUnknownComposite = 999;

std::string sideName(const char* prefix, bool isSrc, int32_t ruleId) {
  char text[32];
  const size_t length = std::strlen(prefix);
  std::memcpy(text, prefix, length);
  std::memcpy(text + length, isSrc ? "src" : "dst", 3);
  char* end = std::to_chars(text + length + 3, text + sizeof text, ruleId).ptr;
  return std::string(text, end);
}

[[noreturn]] void inconsistent(int where) {
  RuleSetRefuse(FW_STATUS_UNKNOWN_ERROR, "consistency check failed at %d", where);
}

// Members compare by the set's own order: order and repeats of the texts
// they came from do not matter.
bool sameAddresses(const PBAddrSet_t& a, const PBAddrSet_t& b) {
  PBAddressLess less;
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](const FWAddress_t& x, const FWAddress_t& y) {
           return !less(x, y) && !less(y, x);
         });
}

// One name may stand for one address list only: a second list under a name
// already taken is refused unless it holds the same addresses.
[[noreturn]] void nameTaken(const std::string& name) {
  CQrelFWProtoBuf::RefuseContainerAddressClash(name);
}

// Equal composites share a kernel set: same kind, same member names in
// order.  The set string joins names without a separator ({a, bc} and
// {ab, c} give the same one), so each name is counted in front.
std::string CompositeKey(const PBCompositeContainer_t& record) {
  std::string key(1, record.layer2 ? 'm' : 'i');
  for (const std::string& member : record.members)
    key += std::to_string(member.size()) + ':' + member;
  return key;
}

// A local or composite container is a kernel set of its kind: a message
// container of the other kind under its name would be the same set.
void refuseOtherKind(const PBContainerMap_t& otherKind, const std::string& name, bool isLayer2) {
  if (otherKind.count(name) == 0) return;
  CQrelFWProtoBuf::RefuseContainerTypeClash(name, isLayer2 ? tarn::IPSET : tarn::MACSET,
                                            isLayer2 ? tarn::MACSET : tarn::IPSET);
}

void putSetName(FWAddress_t* out, const std::string& name) {
  out->setType(FW_ADDR_ADDRSET);
  ByteOrder::LE::putText(out->raw, FWAddress_t::kPayloadOffset, FWAddress_t::kPayloadSize, name);
}

}  // namespace

void CQrelFWProtoBufRuleSet::createLocalContainers(const tarn::AddressSpec* spec, int32_t ruleId,
                                                   bool isLayer2, bool isSrc) {
  int ids = spec->addressids_size();
  std::string local;
  int ips = spec->ipaddress_size();
  if (ips >= 2 || (ips == 1 && ids > 0)) {
    if (isLayer2) inconsistent(kLocalIpOnLayer2);
    local = createLocalSet(*spec, ruleId, false, isSrc);
  }
  int macs = spec->macaddress_size();
  if (macs >= 2 || (macs == 1 && ids > 0)) {
    if (!isLayer2) inconsistent(kLocalMacOnLayer3);
    local = createLocalSet(*spec, ruleId, true, isSrc);
  }
  if (ids == 1 && local.empty()) {
    const std::string& id = spec->addressids(0);
    uint8_t& used = checkedContainer(id, isLayer2);
    if (!used) (isLayer2 ? m_used_mac_containers : m_used_ip_containers).insert(id);
    used = 1;
  }
  if (ids + (local.empty() ? 0 : 1) > 1) createComposite(spec, local, ruleId, isLayer2, isSrc);
}

std::string CQrelFWProtoBufRuleSet::createLocalSet(const tarn::AddressSpec& spec, int32_t ruleId,
                                                   bool mac, bool isSrc) {
  const char* side = isSrc ? "src" : "dst";
  const char* kindName = mac ? "mac" : "ip";
  const std::string ruleName = sideName("r", isSrc, ruleId);
  refuseOtherKind(mac ? m_ip_containers : m_mac_containers, ruleName, mac);
  std::unique_ptr<PBAddrSet_t> set =
      mac ? MACAddressSpec2Set(spec, ruleName.c_str()) : IPAddressSpec2Set(spec, ruleName.c_str());
  PBContainerMap_t& kind = mac ? m_mac_containers : m_ip_containers;
  std::string name = ruleSetName(ruleName);
  auto held = kind.find(name);
  if (held != kind.end() && name == ruleName && m_message_types.count(ruleName) != 0) {
    // A message container of the rule's name: with the same addresses an
    // earlier build loaded it, and the set takes a name of its own.
    if (!sameAddresses(*held->second, *set)) nameTaken(ruleName);
    name = renameRuleSet(ruleName, "local");
    held = kind.end();
  }
  if (held == kind.end()) {
    kind.emplace(name, std::move(set));
    PB_DEBUG(0, "created local %s %s container %s\n", side, kindName, name.c_str());
  } else if (sameAddresses(*held->second, *set)) {
    PB_DEBUG(0, "local %s %s container %s is already created\n", side, kindName, name.c_str());
  } else {
    nameTaken(ruleName);
  }
  (mac ? m_used_mac_containers : m_used_ip_containers).insert(name);
  return name;
}

void CQrelFWProtoBufRuleSet::createComposite(const tarn::AddressSpec* spec,
                                             const std::string& local, int32_t ruleId,
                                             bool isLayer2, bool isSrc) {
  const char* side = isSrc ? "src" : "dst";
  const std::string ruleName = sideName("", isSrc, ruleId);
  auto record = std::make_unique<PBCompositeContainer_t>();
  record->ruleId = static_cast<uint32_t>(ruleId);
  record->layer2 = isLayer2 ? 1 : 0;
  if (!local.empty()) record->members.insert(local);
  for (const std::string& id : spec->addressids()) {
    checkedContainer(id, isLayer2);
    record->members.insert(id);
  }
  // A message container of the composite's name is refused unless it holds
  // the members' addresses, as an earlier build loaded it; the composite
  // then takes a name of its own.
  const PBContainerMap_t& kind = isLayer2 ? m_mac_containers : m_ip_containers;
  refuseOtherKind(isLayer2 ? m_ip_containers : m_mac_containers, ruleName, isLayer2);
  const bool taken = kind.count(ruleName) != 0;
  if (taken) {
    PBAddrSet_t all;
    for (const std::string& member : record->members) {
      const PBAddrSet_t& addresses = *kind.at(member);
      all.insert(addresses.begin(), addresses.end());
    }
    if (!sameAddresses(all, *kind.at(ruleName))) nameTaken(ruleName);
  }
  if (auto known = m_composites.find(ruleSetName(ruleName)); known != m_composites.end()) {
    if (known->second->members != record->members || known->second->layer2 != record->layer2)
      nameTaken(ruleName);
    PB_DEBUG(0, "%s composite container %s is already created\n", side, known->first.c_str());
    m_side_composites[isSrc ? 1 : 0] = known->second.get();
    return;
  }
  const std::string name = taken ? renameRuleSet(ruleName, "composite") : ruleName;
  record->name = name;
  record->compId = name;
  size_t setLength = 0;
  for (const std::string& member : record->members) setLength += member.size();
  record->setString.reserve(setLength);
  for (const std::string& member : record->members) record->setString += member;
  record->hash =
      hashlittle2(record->setString.data(), static_cast<uint32_t>(record->setString.size()), 0, 0);
  linkContainer(name, record.get());
  PBCompositeContainer_t* stored = record.get();
  m_composites.emplace(name, std::move(record));
  m_side_composites[isSrc ? 1 : 0] = stored;
  PB_DEBUG(0, "created %s composite container %s\n", side, name.c_str());
}

const std::string& CQrelFWProtoBufRuleSet::ruleSetName(const std::string& ruleName) const {
  if (m_renamed_sets.empty()) return ruleName;
  auto renamed = m_renamed_sets.find(ruleName);
  return renamed == m_renamed_sets.end() ? ruleName : renamed->second;
}

// The first of "<name>.1", "<name>.2", ... that no container or set holds:
// it depends only on the ruleset file, so a restart gives the same.
std::string CQrelFWProtoBufRuleSet::renameRuleSet(const std::string& ruleName, const char* what) {
  std::string name;
  for (unsigned n = 1;; ++n) {
    name = ruleName + "." + std::to_string(n);
    if (m_ip_containers.count(name) == 0 && m_mac_containers.count(name) == 0 &&
        m_composites.count(name) == 0)
      break;
  }
  m_renamed_sets.emplace(ruleName, name);
  m_renamed_set_names.insert(name);
  Log(LOG_WARNING, "[WARN] container %s is named like a rule's %s set, which is sent as %s\n",
      ruleName.c_str(), what, name.c_str());
  return name;
}

// Every composite of a set string refers to the first one made with it, so
// that one is the kernel set of the whole group.
bool CQrelFWProtoBufRuleSet::linkContainer(const std::string& name,
                                           PBCompositeContainer_t* record) {
  auto [root, first] = m_composite_roots.try_emplace(CompositeKey(*record), record);
  if (first) {
    m_composite_ids.insert(name);
    return true;
  }
  PBCompositeContainer_t* shared = root->second;
  if (shared->hash != record->hash) {
    Log(LOG_ERR, "[ERROR] link container error %d: %s\n", FW_STATUS_INTERNAL_ERROR,
        "composite container hashes differ");
    return false;
  }
  shared->referrers.insert(name);
  record->compId = shared->name;
  PB_DEBUG(0, "composite container %s refers to %s\n", name.c_str(), shared->name.c_str());
  return true;
}

void CQrelFWProtoBufRuleSet::convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t* out,
                                                int32_t ruleId, bool isLayer2, bool isSrc) {
  const char* side = isSrc ? "src" : "dst";
  int ids = spec.addressids_size();
  int inline_ = isLayer2 ? spec.macaddress_size() : spec.ipaddress_size();
  const PBCompositeContainer_t* composite = m_side_composites[isSrc ? 1 : 0];
  if (ids + (inline_ ? 1 : 0) > 1 && composite &&
      composite->ruleId == static_cast<uint32_t>(ruleId)) {
    // The composite its preparation made or found by the same name.
    putSetName(out, composite->compId);
    PB_DEBUG(1, "  %s composite container: %s\n", side, composite->compId.c_str());
  } else if (ids + (inline_ ? 1 : 0) > 1) {
    char name[FWAddrSetID_t::kSize] = {};
    std::snprintf(name, sizeof name, "%s%d", side, ruleId);
    getCompositeId(name);
    putSetName(out, name);
    PB_DEBUG(1, "  %s composite container: %s\n", side, name);
  } else if (ids == 1 && inline_ == 0) {
    putSetName(out, spec.addressids(0));
    PB_DEBUG(1, "  %s container: %s\n", side, spec.addressids(0).c_str());
  } else if (ids == 0 && spec.ipaddress_size() > 0) {
    if (isLayer2) inconsistent(kInlineIpOnLayer2);
    if (spec.ipaddress_size() > 1) {
      putSetName(out, ruleSetName(sideName("r", isSrc, ruleId)));
      PB_DEBUG(1, "  use r%s%d for multiple %s ips\n", side, ruleId, side);
    } else {
      const std::string& text = spec.ipaddress(0);
      if (!PBIPTextRecord(text.c_str(), out)) throw CInvalidAddressException(text.c_str());
      PB_DEBUG(1, "  %s ip: [%s, %d]\n", side, text.c_str(), out->type());
    }
  } else if (ids == 0 && spec.macaddress_size() > 0) {
    if (!isLayer2) inconsistent(kInlineMacOnLayer3);
    if (spec.macaddress_size() > 1) {
      putSetName(out, ruleSetName(sideName("r", isSrc, ruleId)));
      PB_DEBUG(1, "  use r%s%d for multiple %s macs\n", side, ruleId, side);
    } else {
      const std::string& text = spec.macaddress(0);
      if (!string2mac(text.c_str(), out)) throw CInvalidAddressException(text.c_str());
      PB_DEBUG(1, "  %s mac: [%s, %d]\n", side, text.c_str(), out->type());
    }
  } else {
    Log(LOG_WARNING, "[WARN] %s address is set but actually not defined\n", side);
  }
}

bool CQrelFWProtoBufRuleSet::getCompositeId(char name[36]) const {
  const std::string ruleName(name, strnlen(name, FWAddrSetID_t::kSize));
  auto it = m_composites.find(ruleSetName(ruleName));
  if (it == m_composites.end()) inconsistent(kUnknownComposite);
  if (it->second->compId == ruleName) return false;
  ByteOrder::LE::putText(name, 0, FWAddrSetID_t::kSize, it->second->compId);
  return true;
}

uint8_t& CQrelFWProtoBufRuleSet::checkedContainer(const std::string& id, bool isMac) {
  auto& checked = m_checked[isMac ? 1 : 0];
  if (auto known = checked.find(id); known != checked.end()) return known->second;
  const PBContainerMap_t& map = isMac ? m_mac_containers : m_ip_containers;
  auto found = map.find(id);
  if (found == map.end()) verifyContainer(id, isMac);
  // A rule's set under a name of its own is no container a rule may name.
  if (m_renamed_set_names.count(id) != 0) RefuseUndefinedContainer(id);
  return checked.emplace(found->first, 0).first->second;
}

bool CQrelFWProtoBufRuleSet::verifyContainer(const std::string& id, bool isMac) const {
  const PBContainerMap_t& map = isMac ? m_mac_containers : m_ip_containers;
  if (map.count(id)) return true;
  RefuseUndefinedContainer(id);
}

}  // namespace QrelFirewall
