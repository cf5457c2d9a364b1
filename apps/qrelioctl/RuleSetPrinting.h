// getrules' three ways of printing one ruleset.  A failure inside a ruleset
// is reported on standard error and ends that ruleset only; the printer then
// returns false, since what it lists is not whole.
#pragma once

#include <string>

#include "FilterLookup.h"
#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

namespace Qrelioctl {

// The rules, DNAT then filter then SNAT, numbered from 1 across the three.
bool PrintRuleSetRules(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name);

// The per-rule statistics, SNAT then filter then DNAT, as the library prints them.
bool PrintRuleSetStats(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name);

// The load-balancing DNAT rules with their state.
bool PrintRuleSetDlb(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name);

// The state line of one load-balancing rule, newline included.
std::string DlbStateLine(const FWRuleDlb_t& state);

}  // namespace Qrelioctl
