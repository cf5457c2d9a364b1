/*
 * Turns the numeric codes of configuration types, actions and containers into fixed texts, each
 * code being the index into its table, so the order of entries is the mapping. Actions and
 * containers share one bounds-checked lookup with a fallback text, while configuration types
 * answer null instead. The texts are literals, which callers need not free.
 */
#include "config/PBNameTables.h"

#include <iterator>

namespace QrelFirewall {

namespace {

constexpr const char* kCfgTypeNames[QREL_CFG_TYPE_COUNT] = {
    "Unknown",
    "Plain",
    "RuleSet",
    "ContainerSet",
    "Address",
    "SpoofguardSet",
    "FilterConfigSet",
    "FilterSet",
    "FlowConfiguration",
    "ServiceInstanceSet",
    "ServiceProfileSet",
    "FlowRequest",
    "DFWThresholds",
    "IpfixConfiguration",
    "GlobalConfiguration",
    "IpDiscoveryConfiguration",
    "ClearDiscoveredVnicIP",
};

constexpr const char* kActionTypeNames[] = {"create",   "add", "delete", "replace", "destroy",
                                            "describe", "set", "enable", "disable", "update"};

constexpr const char* kContainerTypeNames[] = {"ip", "mac", "port", "vm", "vnic", "host"};

template <size_t N>
const char* lookUp(const char* const (&table)[N], int value) {
  // N comes from the table itself, so a new entry widens the range by itself. For containers 5
  // gives "host", while 6 and -1 give "unknown".
  return value >= 0 && static_cast<size_t>(value) < N ? table[value] : "unknown";
}

}  // namespace

const char* PBCfgTypeName(FWCfgType_t type) {
  return type < std::size(kCfgTypeNames) ? kCfgTypeNames[type] : nullptr;
}

const char* PBActionTypeName(int action) {
  return lookUp(kActionTypeNames, action);
}

const char* PBContainerTypeName(int type) {
  return lookUp(kContainerTypeNames, type);
}

}  // namespace QrelFirewall
