// The rows of the command table, each defined in the file of its command
// family, beside its handler.
#pragma once

#include "CommandTable.h"

namespace Qrelioctl {

// ListFilters.cpp
extern const Command kGetFiltersRow, kGetFwFiltersRow;
// GetRules.cpp
extern const Command kGetRulesRow, kGetFwRulesRow, kGetRuleSetsRow;
// GetAddrSets.cpp
extern const Command kGetAddrSetsRow, kGetFwAddrSetsRow;
// GetSpoofGuard.cpp
extern const Command kGetSpoofGuardRow, kGetFwSpoofGuardRow;
// GetFlows.cpp
extern const Command kGetFwFlowsRow, kGetFlowsRow;
// IpDiscovery.cpp
extern const Command kGetDiscoveredIpsRow, kSetIpDiscoveryRow, kClearDiscoveredIpsRow;
// CommandTable.cpp
extern const Command kHelpRow;
// DeleteRules.cpp
extern const Command kDeleteRulesRow;
// AddOrDeleteFilter.cpp
extern const Command kAddFilterRow, kDeleteFilterRow;
// FilterTables.cpp, ClearFilterTables.cpp
extern const Command kGetFilterTablesRow, kClrPsfTableRow;
// Agents.cpp
extern const Command kCreateAgentRow, kDestroyAgentRow;
// ServiceInstances.cpp
extern const Command kCreateInstanceRow, kDestroyInstanceRow, kReplaceInstanceRow;
// ServiceProfiles.cpp
extern const Command kCreateProfileRow, kDestroyProfileRow;
// ServiceQueries.cpp
extern const Command kGetInstancesRow, kGetProfilesRow;
// SetVerbose.cpp, QrelFwCli.cpp, TracePelkd.cpp
extern const Command kSetVerboseRow, kQrelFwCliRow, kTracePelkdRow;
// GreEntry.cpp
extern const Command kGreRow;
// GetFlowExclusion.cpp, SetFlowExclusion.cpp
extern const Command kGetFlowExclusionRow, kSetFlowExclusionRow;
// GetFilterStat.cpp
extern const Command kGetFilterStatRow;
// FilterFlags.cpp
extern const Command kClearFilterStatRow, kSetFilterFlagsRow;
// SetTcpStrict.cpp, GetTcpStrict.cpp, GetKifFlags.cpp
extern const Command kSetTcpStrictRow, kGetTcpStrictRow, kGetKifFlagsRow;
// Thresholds.cpp
extern const Command kSetThresholdsRow, kGetThresholdsRow;
// GetTimeout.cpp, SetTimeout.cpp
extern const Command kGetTimeoutRow, kSetTimeoutRow;
// ClearConnections.cpp
extern const Command kClrConnectionRow;
// SetSharedAddrSet.cpp, GetSharedAddrSet.cpp, SetAddrSetCfg.cpp, SetAttr.cpp
extern const Command kSetSharedAddrSetRow, kGetSharedAddrSetRow, kSetAddrSetCfgRow, kSetAttrRow;
// ExportVersion.cpp
extern const Command kGetExportVersionRow, kSetExportVersionRow;
// The printed configuration files: LoadRuleSet.cpp, LoadContainerSet.cpp,
// LoadSpoofguard.cpp, LoadFlowExclusion.cpp, LoadServiceProfile.cpp,
// LoadServiceInstance.cpp, LoadIpfixConfig.cpp, LoadThresholds.cpp
extern const Command kLoadRuleSetRow, kLoadContainerSetRow, kLoadSpoofguardRow,
    kLoadFlowExclusionRow, kLoadServiceProfileRow, kLoadServiceInstanceRow, kLoadIpfixConfigRow,
    kLoadThresholdsRow;

}  // namespace Qrelioctl
