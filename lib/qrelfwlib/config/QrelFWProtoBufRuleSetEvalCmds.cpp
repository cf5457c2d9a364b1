// The address-set commands of a ruleset evaluation: the sets its rules name,
// composites built from their members, and the sets an update replaced.
#include <memory>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdList.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWRuleAction.h"
#include "qrelfw/FWAddrSets.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Works out which address sets are needed and builds the commands that create them. Names come
// either from the raw rule records, through addReferences(), or from the pending names of an
// update; they are then looked up in the ruleset's container maps, and a composite is put together
// from its members' records. The methods change none of these maps and do not call the kernel:
// they hand the commands back for the caller to run.
constexpr int kMissingMacMember = 1664;
constexpr int kMissingIpMember = 1668;
constexpr int kUnknownContainer = 204;

// The address-set name an address record (a side, or a NAT target) carries.
std::string setName(const uint8_t* address) {
  // The payload is a set name only when the record's type says so, so callers test namesSet()
  // first.
  return ByteOrder::LE::getText(address, FWAddress_t::kPayloadOffset, FWAddrSetID_t::kSize);
}

bool namesSet(const uint8_t* address) {
  return ByteOrder::LE::get16(address, FWAddress_t::kTypeOffset) == FW_ADDR_ADDRSET;
}

// The number goes into the message to tell the failing checks apart, as in "consistency check
// failed at 1668" for a composite's missing IP member.
[[noreturn]] void inconsistent(int where) {
  throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR,
                              ("consistency check failed at " + std::to_string(where)).c_str());
}

std::unique_ptr<CQrelFWCmdCreateAddrSet> plainCmd(const std::string& name, bool mac,
                                                  const PBAddrSet_t& addresses) {
  std::unique_ptr<CQrelFWCmdCreateAddrSet> command =
      CQrelFWProtoBuf::NewCreateAddrSetCmd(name, mac, addresses);
  // A null command becomes an exception here, so the callers can add the result to a list without
  // a check.
  if (!command) inconsistent(kUnknownContainer);
  return command;
}

}  // namespace

void CQrelFWProtoBufRuleSet::addReferences(const PBRule_t& rule, PBStringSet_t& names) const {
  const FWRule_t& r = rule.rule;
  const uint32_t id = r.id();
  // The flag is tested before the record is read: without it the rule has no source condition, and
  // the address bytes mean nothing.
  if (r.hasMatchFlag(FWRule_t::kHasSource) && namesSet(r.source())) {
    names.insert(setName(r.source()));
    PB_DEBUG(0, "rule %d refers to src container %s\n", id, setName(r.source()).c_str());
  }
  if (r.hasMatchFlag(FWRule_t::kHasDestination) && namesSet(r.destination())) {
    names.insert(setName(r.destination()));
    PB_DEBUG(0, "rule %d refers to dst container %s\n", id, setName(r.destination()).c_str());
  }
  // A translation to "addrset X" needs X in the kernel when the ruleset defines it.
  const uint8_t action = r.actionId();
  // The action's data is read as an address record only for the two translations; other actions
  // need not hold one there.
  if ((action == CQrelFWRuleAction::kSNAT || action == CQrelFWRuleAction::kDNAT) &&
      namesSet(r.action())) {
    const std::string target = setName(r.action());
    // Unlike source and destination names, a translation target the ruleset does not define is
    // left out. Adding it would make containerCmds() throw, and the whole evaluation would fail.
    if (m_ip_containers.count(target) != 0 || m_composites.count(target) != 0) {
      names.insert(target);
      PB_DEBUG(0, "rule %d refers to nat container %s\n", id, target.c_str());
    }
  }
}

PBStringSet_t CQrelFWProtoBufRuleSet::referencedContainers() const {
  PBStringSet_t names;
  for (const auto& rule : m_l2_rules) addReferences(*rule, names);
  for (const auto& rule : m_l3_rules) addReferences(*rule, names);
  return names;
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBufRuleSet::containerCmds(
    const PBStringSet_t& names) const {
  auto commands = std::make_unique<CQrelFWCmdList>();
  try {
    for (const std::string& name : names) {
      // The maps are tried in a fixed order, so a name held by more than one yields a single
      // command: IP first, then MAC, then composite.
      if (auto ip = m_ip_containers.find(name); ip != m_ip_containers.end()) {
        commands->add(plainCmd(name, false, *ip->second).release());
      } else if (auto mac = m_mac_containers.find(name); mac != m_mac_containers.end()) {
        commands->add(plainCmd(name, true, *mac->second).release());
      } else if (auto composite = m_composites.find(name); composite != m_composites.end()) {
        commands->add(compositeCmd(*composite->second).release());
      } else {
        // A rule's set that is in none of the maps stops the whole list. The handler below logs
        // this and throws it on, so no partial list is returned.
        throw COutOfMemoryException(kUnknownContainer);
      }
      PB_DEBUG(0, "added cmd for container %s\n", name.c_str());
    }
  } catch (const CQrelFWException& e) {
    Log(LOG_ERR, "[ERROR] get cmd of creating container error %d: %s\n",
        static_cast<int>(e.getCode()), e.what());
    throw;
  }
  return commands;
}

std::unique_ptr<CQrelFWCmdCreateAddrSet> CQrelFWProtoBufRuleSet::compositeCmd(
    const PBCompositeContainer_t& composite) const {
  try {
    // The composite's layer selects one map, and all its members must be found there.
    const bool mac = composite.layer2 != 0;
    const PBContainerMap_t& kind = mac ? m_mac_containers : m_ip_containers;
    // Each member's records in member order, as the members hold them.
    std::vector<FWAddress_t> all;
    // Example: a member with two records followed by one with three gives a list of five. Records
    // that occur in both members are not merged in this loop.
    for (const std::string& member : composite.members) {
      auto found = kind.find(member);
      if (found == kind.end()) inconsistent(mac ? kMissingMacMember : kMissingIpMember);
      for (const FWAddress_t& record : *found->second) {
        // The address object serves only the trace, so it is built only when the log level will
        // show it.
        if (LogLevel(FW_LOG_PROTOBUF) > 1) {
          std::unique_ptr<CQrelFWAddress> address(CQrelFWAddress::newFromMsgBuf(&record));
          PB_DEBUG(1, "add address from container %s: %s\n", member.c_str(),
                   address ? address->toString().c_str() : "");
        }
        all.push_back(record);
      }
    }
    std::unique_ptr<CQrelFWCmdCreateAddrSet> command =
        CQrelFWProtoBuf::NewOrderedAddrSetCmd(composite.name, mac, all);
    if (!command) inconsistent(kUnknownContainer);
    return command;
  } catch (const CQrelFWException& e) {
    Log(LOG_ERR, "[ERROR] get cmd of composite container error %d: %s\n",
        static_cast<int>(e.getCode()), e.what());
    throw;
  }
}

std::unique_ptr<CQrelFWCmdCreateAddrSet> CQrelFWProtoBufRuleSet::getContainerCmd(
    const std::string& id, bool layer2) const {
  const PBContainerMap_t& kind = layer2 ? m_mac_containers : m_ip_containers;
  auto found = kind.find(id);
  // Only plain containers are searched, so the id of a composite gives null too.
  if (found == kind.end()) return nullptr;
  return CQrelFWProtoBuf::NewCreateAddrSetCmd(id, layer2, *found->second);
}

bool CQrelFWProtoBufRuleSet::compositesOf(const std::string& id, bool layer2,
                                          PBStringSet_t& out) const {
  for (const auto& [name, composite] : m_composites) {
    // A composite whose compId differs from its name shares the set of an equal one and has none
    // of its own to report.
    if ((composite->layer2 != 0) != layer2 || composite->compId != composite->name) continue;
    if (composite->members.count(id) != 0) out.insert(name);
  }
  return !out.empty();
}

// Replaced sets, then the composites sent under their own name that hold one.
std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBufRuleSet::pendingContainerCmds() const {
  auto commands = std::make_unique<CQrelFWCmdList>();
  const struct {
    const PBStringSet_t& pending;
    const PBContainerMap_t& containers;
    bool mac;
  } kinds[] = {{m_pending_ip_containers, m_ip_containers, false},
               {m_pending_mac_containers, m_mac_containers, true}};
  for (const auto& kind : kinds) {
    for (const std::string& name : kind.pending) {
      auto found = kind.containers.find(name);
      // A pending name without a plain container is passed over, whereas containerCmds() throws
      // for an unknown name.
      if (found == kind.containers.end()) continue;
      commands->add(plainCmd(name, kind.mac, *found->second).release());
      if (kind.mac)
        PB_DEBUG(0, "added cmd for mac container %s\n", name.c_str());
      else
        PB_DEBUG(0, "added cmd for ip container %s\n", name.c_str());
    }
    for (const auto& [name, composite] : m_composites) {
      // If "src9" shares the set of "src5", its compId is "src5", so it is skipped here and the
      // set is sent once, for "src5".
      if ((composite->layer2 != 0) != kind.mac || composite->compId != composite->name) continue;
      bool holdsPending = false;
      for (const std::string& member : composite->members)
        holdsPending |= kind.pending.count(member) != 0;
      if (!holdsPending) continue;
      // The composite is rebuilt from all its members as they are now. If it holds a and b and
      // only a was replaced, the records of both are sent again.
      commands->add(compositeCmd(*composite).release());
      if (kind.mac)
        PB_DEBUG(0, "added cmd for composite mac container %s\n", name.c_str());
      else
        PB_DEBUG(0, "added cmd for composite ip container %s\n", name.c_str());
    }
  }
  return commands;
}

}  // namespace QrelFirewall
