/*
 * Answers questions about the stored firewall state, reading rule and address properties straight
 * from their records and finding sets by exact name.
 */
#include "FirewallState.h"

#include "FirewallRecords.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

using namespace FirewallRecord;

uint32_t SimRule::id() const {
  return ByteOrder::LE::get32(record.data(), kRuleId);
}

RuleType SimRule::type() const {
  switch (record[kRuleAction + kActionId]) {
    case kActionSnat:
      return RuleType::Snat;
    case kActionDnat:
      return RuleType::Dnat;
    default:
      return RuleType::Filter;
  }
}

// The first IP or MAC member decides. Other types are passed over, so a member of type 11 followed
// by one of type 5 gives 1.
uint32_t SimAddrSet::kind() const {
  for (const SimAddress& a : addresses) {
    const uint16_t type = ByteOrder::LE::get16(a.record.data(), kAddressType);
    if (type >= kIPv4 && type <= kIPv6Cidr) return 1;
    if (type >= kEther && type <= kEtherMask) return 2;
  }
  return 0;
}

SimRuleSet* SimFirewall::findRuleSet(const std::string& name) {
  for (SimRuleSet& set : ruleSets) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

SimAddrSet* SimFirewall::findAddrSet(const std::string& name) {
  for (SimAddrSet& set : addrSets) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

// True when everything equals a new firewall's defaults, which is why addrSetStats must be true
// here.
bool SimFirewall::empty() const {
  return ruleSets.empty() && addrSets.empty() && rootLayer3.empty() && rootLayer2.empty() &&
         !sharedAddrSets && addrSetStats && settings.empty();
}

}  // namespace Sim
