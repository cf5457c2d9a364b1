// Handlers of the command table, one declaration per command family.
#pragma once

namespace Qrelioctl {

// getfilters, getfwfilters
int ListFilters(int argc, char** argv);

// getrules, getfwrules, getrulesets
int GetRules(int argc, char** argv);
// getaddrsets, getfwaddrsets
int GetAddrSets(int argc, char** argv);
// getspoofguard, getfwspoofguard
int GetSpoofGuard(int argc, char** argv);
// getflows, getfwflows
int GetFlows(int argc, char** argv);
// deleterules
int DeleteRules(int argc, char** argv);

// loadcontainerset, loadspoofguard
int LoadContainerSet(int argc, char** argv);
int LoadSpoofguard(int argc, char** argv);

// setverbose
int SetVerbose(int argc, char** argv);
// qrelfwcli
int QrelFwCli(int argc, char** argv);
// getfilterstat, getkifflags
int GetFilterStat(int argc, char** argv);
int GetKifFlags(int argc, char** argv);
// settcpstrict, gettcpstrict
int SetTcpStrict(int argc, char** argv);
int GetTcpStrict(int argc, char** argv);
// gettimeout, settimeout
int GetTimeout(int argc, char** argv);
int SetTimeout(int argc, char** argv);
// clrconnection, setattr
int ClearConnections(int argc, char** argv);
int SetAttr(int argc, char** argv);
// setsharedaddrset, getsharedaddrset, setaddrsetcfg
int SetSharedAddrSet(int argc, char** argv);
int GetSharedAddrSet(int argc, char** argv);
int SetAddrSetCfg(int argc, char** argv);

// addfilter, deletefilter
int AddFilter(int argc, char** argv);
int DeleteFilter(int argc, char** argv);
// getfiltertables, clrpsftable
int GetFilterTables(int argc, char** argv);
int ClearFilterTables(int argc, char** argv);

// createagent, destroyagent
int CreateAgent(int argc, char** argv);
int DestroyAgent(int argc, char** argv);

// createinstance, destroyinstance, replaceinstance, getinstances
int CreateInstance(int argc, char** argv);
int DestroyInstance(int argc, char** argv);
int ReplaceInstance(int argc, char** argv);
int GetInstances(int argc, char** argv);

// createprofile, destroyprofile, getprofiles
int CreateProfile(int argc, char** argv);
int DestroyProfile(int argc, char** argv);
int GetProfiles(int argc, char** argv);

// getexportversion, setexportversion
int GetExportVersion(int argc, char** argv);
int SetExportVersion(int argc, char** argv);

// loadserviceinstance, loadserviceprofile
int LoadServiceInstance(int argc, char** argv);
int LoadServiceProfile(int argc, char** argv);

// tracepelkd
int TracePelkd(int argc, char** argv);

// getdiscoveredips, setipdiscovery, cleardiscoveredips
int GetDiscoveredIps(int argc, char** argv);
int SetIpDiscovery(int argc, char** argv);
int ClearDiscoveredIps(int argc, char** argv);
// gre
int AddGreEntry(int argc, char** argv);
// getflowexclusion, setflowexclusion, loadflowexclusion
int GetFlowExclusion(int argc, char** argv);
int SetFlowExclusion(int argc, char** argv);
int LoadFlowExclusion(int argc, char** argv);
// clearfilterstat, setfilterflags
int ClearFilterStat(int argc, char** argv);
int SetFilterFlags(int argc, char** argv);
// setthresholds, getthresholds
int SetThresholds(int argc, char** argv);
int GetThresholds(int argc, char** argv);
// loadipfixconfig
int LoadIpfixConfig(int argc, char** argv);

// loadthresholds
int LoadThresholds(int argc, char** argv);

// loadruleset
int LoadRuleSet(int argc, char** argv);

}  // namespace Qrelioctl
