// What evaluation takes of a port's state in the kernel: whether its address
// sets are the host's shared ones, and the names of its rulesets and address
// sets.  Each is read through the command classes with the requests, the
// order and the log lines of the FW_* calls that read it.
#pragma once

#include <set>
#include <string>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

struct KernelLists_t {
  bool sharedAddrSets = false;
  // How reading each list went; a list is left empty when it failed.
  FWStatus_t ruleSetsRead = FW_STATUS_OK;
  std::set<std::string> ruleSets;
  FWStatus_t containersRead = FW_STATUS_OK;
  std::set<std::string> containers;
};

// False too when the kernel does not answer.
bool ReadSharedAddrSets(FWLibHandle_t lib, const pyx_port_t* port);
// Adds the port's ruleset names, or its address-set names of every kind.
FWStatus_t ReadKernelRuleSets(FWLibHandle_t lib, const pyx_port_t* port,
                              std::set<std::string>& out);
FWStatus_t ReadKernelContainers(FWLibHandle_t lib, const pyx_port_t* port,
                                std::set<std::string>& out);

}  // namespace QrelFirewall
