// deleterules: empties one ruleset of a filter.
#include <syslog.h>

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "LibraryCommand.h"
#include "qrelfw/FWRuleSets.h"

namespace Qrelioctl {

namespace {

const char kDeleteRulesUsage[] =
    "Delete all rules of a ruleset.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -r <string> : ruleset to del all rules, e.g., domain-c7\n"
    "    -h          : this help message\n";

// Length limit that AcceptText enforces on -r before the bytes are copied into name.id.
constexpr size_t kMaxRuleSetName = 63;

// Needs both -f and -r, checked after the whole command line is parsed, so their order does not
// matter. Returns 0 once the ruleset is cleared, 1 when opening or clearing fails, and otherwise
// the status that the option handling gives.
int DeleteRules(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  FWRuleSetID_t name{};
  bool hasName = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    if (option == 'r') {
      if (!AcceptText(value, kMaxRuleSetName, "ERROR: invalid ruleset name %s\n"))
        return OptionVerdict::Failed;
      // memcpy copies no NUL, so the id starts from zero on each -r. Without this, "-r domain-c70
      // -r domain-c7" would keep the final 0 of the first name.
      name = FWRuleSetID_t{};
      std::memcpy(name.id, value, std::strlen(value));
      hasName = true;
      return OptionVerdict::Taken;
    }
    // Letters other than r go to the options that LibraryCommand handles; one it does not know is
    // refused.
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissing)) return *missing;
  if (!hasName) {
    std::fprintf(stderr, "ERROR: ruleset name is missing.\n");
    return options.refuse();
  }
  if (!command.open()) return 1;

  uint32_t result = 0;
  const FWStatus_t status = FW_ClearRuleSet(command.lib(), command.port(), nullptr, name, &result);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to delete all rules of ruleset %s on filter %s: %s\n",
                 name.id, command.filterName(), FW_GetErrorString(status));
    return 1;
  }
  // Success is recorded in the system log and prints nothing here; failures go to standard error.
  syslog(LOG_NOTICE, "All rules of ruleset %s on filter %s were deleted.\n", name.id,
         command.filterName());
  return 0;
}

}  // namespace

constinit const Command kDeleteRulesRow = {
    .name = "deleterules",
    .help = "delete all rules of a ruleset",
    .usage = kDeleteRulesUsage,
    .optstring = "hv::m:f:r:",
    .kind = DeleteRules,
};

}  // namespace Qrelioctl
