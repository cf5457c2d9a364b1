// The rules a port has in force: what the store keeps beside the kernel.
//
// The kernel keeps a filter's rulesets and address sets per port, that is
// per vNIC and service instance, and its filter list says which profile each
// filter runs.  What it cannot tell is which rules of that profile the port
// took, and so which containers each composite set holds: a profile given
// again with other rules keeps its id, and the composites of two profiles
// are named alike (by rule id).  That, and only that, is recorded here, one
// record per port, so that a container change reaches every port for the
// rules it has in force, whatever the store now says the port should run.
//
// A record is known when the store put the rules in force itself (or put
// back those it knew after the kernel refused a step); `rules` is then the
// ruleset in force, null for none.  It is unknown when the port's filters
// run a profile whose rules the store did not deploy since it started, or
// when the kernel refused a step in a way the store could not undo;
// `profile` then names the profile the kernel says runs there, or the one
// the store was putting in force, and the store deploys that profile's rules
// again before it sends the port a container change.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "service/TarnStatus.h"

class CQrelFWRuleService;

namespace QrelTarn {

struct TarnPortRules {
  bool known = false;
  std::string profile;
  std::shared_ptr<CQrelFWRuleService> rules;
  // The port's filters the store knows of, by name, with the profile the
  // kernel last said each runs: the kernel drops a port's rulesets and sets
  // with its last filter.
  std::map<std::string, std::string> filters;
};

// Puts `rules` (null: none) of `profile` in force on the port, over what
// `inForce` records.  The new rules go in before the old come off; when the
// kernel refuses a step, the port gets back the rules in force before, or,
// when the store could not name them, the new rules whole, so that it never
// holds a set without its rule.  `inForce` then records what the port holds.
// InvalidInput when the rules could not be deployed, Failed when the port's
// rules could not be removed, NotFound when the kernel has no filter of the
// port left (then nothing is in force, and no filter known).  With
// CQrelTarnSpPB::mRuleSetLock held.
TarnStatus DeployPortRules(FWLibHandle_t lib, const pyx_port_t& port, const std::string& profile,
                           const std::shared_ptr<CQrelFWRuleService>& rules,
                           TarnPortRules& inForce);

}  // namespace QrelTarn
