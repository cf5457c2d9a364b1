#include "CommandTable.h"

#include <strings.h>
#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "Commands.h"

namespace Qrelioctl {

namespace {

// clang-format off
const Command kCommands[] = {
  {ListFilters, "getfilters",   "get list of filters"},
  {ListFilters, "getfwfilters", "obsolete, use getfilters instead"},
  {GetRules,    "getrules",     "get rules of a filter"},
  {GetRules,    "getfwrules",   "obsolete, use getrules instead"},
  {GetRules,    "getrulesets",  "get rules of a filter"},
  {LoadRuleSet, "loadruleset",  "print rules of a config file"},
  {GetAddrSets, "getaddrsets",  "get addrsets of a filter"},
  {GetAddrSets, "getfwaddrsets", "obsolete, use getaddrsets instead"},
  {GetSpoofGuard, "getspoofguard", "get spoofguard setting of a filter"},
  {GetSpoofGuard, "getfwspoofguard", "obsolete, use getspoofguard instead"},
  {GetFlows,    "getfwflows",   "obsolete, use getflows instead"},
  {GetFlows,    "getflows",     "get flows of a filter"},
  {GetDiscoveredIps,   "getdiscoveredips",   "get the discovered VM IPs"},
  {SetIpDiscovery,     "setipdiscovery",     "set the IP discovery configuration"},
  {ClearDiscoveredIps, "cleardiscoveredips", "clear the discovered VM IPs"},
  {Usage,       "help",         "standard help message"},
  {LoadContainerSet, "loadcontainerset", "print containers of a config file"},
  {LoadSpoofguard,   "loadspoofguard",   "print spoofguard of a config file"},
  {DeleteRules, "deleterules",  "delete all rules of a ruleset"},
  {AddFilter,   "addfilter",    "add a filter"},
  {DeleteFilter, "deletefilter", "delete a filter"},
  {GetFilterTables, "getfiltertables", "get include and exclude list"},
  {CreateAgent,     "createagent",     "create an agent"},
  {DestroyAgent,    "destroyagent",    "destroy an agent"},
  {CreateInstance,  "createinstance",  "create a service instance"},
  {DestroyInstance, "destroyinstance", "destroy a service instance"},
  {ReplaceInstance, "replaceinstance", "replace a service instance"},
  {GetInstances,    "getinstances",    "get a service instance"},
  {CreateProfile,   "createprofile",   "create a service profile"},
  {DestroyProfile,  "destroyprofile",  "destroy a service profile"},
  {GetProfiles,     "getprofiles",     "get a service profile"},
  {SetVerbose,      "setverbose",      "set verbose level in kernel"},
  {AddGreEntry,       "gre",               "add a GRE tunnel config"},
  {GetFlowExclusion,  "getflowexclusion",  "get flow exclusion setting"},
  {SetFlowExclusion,  "setflowexclusion",  "set flow exclusion setting"},
  {LoadFlowExclusion, "loadflowexclusion", "print flow exclusion of a config file"},
  {LoadServiceProfile, "loadserviceprofile", "print service profile of a config file"},
  {LoadServiceInstance, "loadserviceinstance", "print service instance of a config file"},
  {QrelFwCli,       "qrelfwcli",       "qrelfwcli tool"},
  {GetFilterStat,   "getfilterstat",   "get statistics of a filter"},
  {ClearFilterStat, "clearfilterstat", "clear statistics of a filter"},
  {SetFilterFlags,  "setfilterflags",  "set flags of a filter"},
  {SetTcpStrict,    "settcpstrict",    "enable TCP strict of a filter"},
  {GetTcpStrict,    "gettcpstrict",    "get TCP strict setting"},
  {GetKifFlags,     "getkifflags",     "get kif flags"},
  {SetThresholds,   "setthresholds",   "set memory and cpu threshold"},
  {GetThresholds,   "getthresholds",   "get memory and cpu threshold"},
  {LoadIpfixConfig, "loadipfixconfig", "print ipfix setting of a config file"},
  {TracePelkd,      "tracepelkd",      "trace pelkd"},
  {LoadThresholds,  "loadthresholds",  "print thresholds of a config file"},
  {GetTimeout,      "gettimeout",      "get connection timeout setting of a filter"},
  {SetTimeout,      "settimeout",      "set connection timeout setting of a filter"},
  {ClearFilterTables, "clrpsftable",
   "remove the portsift dynamic filter creation entries for an agent"},
  {ClearConnections, "clrconnection",   "clear all active connections of a filter"},
  {SetSharedAddrSet, "setsharedaddrset", "enable shared rule addrset"},
  {GetSharedAddrSet, "getsharedaddrset", "get shared addrset setting"},
  {SetAddrSetCfg,    "setaddrsetcfg",    "configure addrset settings"},
  {SetAttr,          "setattr",          "attr settings"},
  {GetExportVersion, "getexportversion", "get tapwalk export version"},
  {SetExportVersion, "setexportversion", "set tapwalk export version"},
};
// clang-format on

const char kUsage[] =
    "Usage: %s <cmd> <options>\n"
    "  below is a list of available cmd:\n"
    "    getfilters      : get list of filters\n"
    "    getrules        : get rules of a filter\n"
    "    getaddrsets     : get addrsets of a filter\n"
    "    getspoofguard   : get spoofguard setting of a filter\n"
    "    getflows        : get flows of a filter\n"
    "    getdiscoveredips: get discovered VM IPs of a filter\n"
    "    help            : this help message\n"
    "  run `%s <cmd> -h' to find out available options of a cmd.\n";

}  // namespace

const Command* commandsBegin() {
  return std::begin(kCommands);
}
const Command* commandsEnd() {
  return std::end(kCommands);
}

const Command* findCommand(const char* word) {
  for (const Command& c : kCommands) {
    if (strcasecmp(c.name, word) == 0) return &c;
  }
  return nullptr;
}

int Usage(int /*argc*/, char** argv) {
  const char* prog = argv && argv[0] ? argv[0] : "qrelioctl";
  std::printf(kUsage, prog, prog);
  return 0;
}

int Main(int argc, char** argv) {
  const char* prog = argc > 0 && argv[0] ? argv[0] : "qrelioctl";
  const char* slash = std::strrchr(prog, '/');
  openlog(slash ? slash + 1 : prog, LOG_CONS, LOG_AUTHPRIV);

  if (argc < 2) {
    Usage(argc, argv);
    return 1;
  }
  const Command* cmd = findCommand(argv[1]);
  if (cmd == nullptr) {
    std::fprintf(stderr, "ERROR: unknown command `%s'\n\n", argv[1]);
    std::fflush(stderr);
    Usage(argc, argv);
    return 1;
  }
  return cmd->handler(argc, argv);
}

}  // namespace Qrelioctl
