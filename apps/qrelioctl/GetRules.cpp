// getrules, getfwrules, getrulesets: the rulesets of a filter with their
// rules, statistics or load-balancing state.
#include <strings.h>

#include <cstdio>
#include <string>

#include "Commands.h"
#include "FieldText.h"
#include "LibraryCommand.h"
#include "ReplyStatus.h"
#include "RuleSetPrinting.h"
#include "qrelfw/FWRuleSets.h"

namespace Qrelioctl {

namespace {

// Three command rows share one handler, which turns the options into one of three modes and walks
// the filter's rulesets by index. Before the walk it asks for the number of rulesets and for the
// root rulesets, and stops early with success when there are none. Each ruleset name is fetched on
// its own, compared with -r if that was given, and passed to the printer for the mode. The exit
// status is 0 only if every printer called reported a whole listing.
const char kGetRulesUsage[] =
    "Get rules of rulesets of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -r <string> : ruleset to get rules\n"
    "    -s          : print statistics\n"
    "    -d          : print DLB info\n"
    "    -h          : this help message\n";

constexpr size_t kMaxRuleSetName = 63;

// What is printed for each ruleset; exactly one applies to a run.
enum class Mode { Rules, Stats, Dlb };

int GetRules(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  const char* only = nullptr;
  bool stats = false;
  bool dlb = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'r':
        if (!AcceptText(value, kMaxRuleSetName, "ERROR: invalid ruleset name %s\n"))
          return OptionVerdict::Failed;
        only = value;
        return OptionVerdict::Taken;
      case 's':
        stats = true;
        return OptionVerdict::Taken;
      case 'd':
        dlb = true;
        return OptionVerdict::Taken;
    }
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissing)) return *missing;
  if (!command.open()) return 1;
  // -d wins over -s when both are given, whatever their order.
  const Mode mode = dlb ? Mode::Dlb : (stats ? Mode::Stats : Mode::Rules);
  FWLibHandle_t lib = command.lib();
  pyx_port_t* port = command.port();

  uint32_t count = 0;
  FWStatus_t status = FW_GetRuleSetCount(lib, port, nullptr, &count);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get total rulesets: %s\n", FW_GetErrorString(status));
    return 1;
  }
  // Unlike a failed call, a filter without rulesets is a normal answer with exit status 0.
  if (count == 0) {
    std::printf("No rules.\n");
    return 0;
  }

  FWRuleSetID_t layer3{};
  FWRuleSetID_t layer2{};
  uint32_t word = 0;
  status = FW_GetRootRuleSet(lib, port, nullptr, &layer3, &layer2, &word);
  if (status != FW_STATUS_OK) {
    // No line end: scripts may match these bytes as they always were.
    std::fprintf(stderr, "ERROR: failed to get root ruleset: %s", FW_GetErrorString(status));
    return 1;
  }
  // An empty name means that layer has no root. One of the two is enough to go on to the listing.
  if (layer3.id[0] == '\0' && layer2.id[0] == '\0') {
    std::printf("No root rule set.\n");
    return 0;
  }

  // A ruleset that could not be listed whole does not stop the others, but
  // the command fails: a caller must not take the listing for complete.
  bool whole = true;
  for (uint32_t i = 0; i < count; ++i) {
    FWRuleSetID_t name{};
    uint32_t got = 0;
    // Asks for one entry at position i; the reply is then checked against that single expected
    // entry.
    status = FW_GetRuleSetList(lib, port, nullptr, 1, i, &name, &got);
    status = ReplyStatus(status, got, 1);
    // Failing to get a name ends the command at once, whereas a ruleset that prints badly only
    // marks the result.
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get #%d ruleset: %s\n", static_cast<int>(i),
                   FW_GetErrorString(status));
      return 1;
    }
    // Ignores case but compares the full name: "WEB" selects "web" and not "web1". If nothing
    // matches, nothing is printed and the exit status stays 0.
    if (only != nullptr &&
        strncasecmp(FieldText(name.id, FWRuleSetID_t::kSize).c_str(), only, kMaxRuleSetName) != 0)
      continue;
    switch (mode) {
      case Mode::Rules:
        // The printer stands on the left of && on purpose: with whole first, one incomplete
        // ruleset would keep all later ones from being printed.
        whole = PrintRuleSetRules(lib, port, name) && whole;
        break;
      case Mode::Stats:
        whole = PrintRuleSetStats(lib, port, name) && whole;
        break;
      case Mode::Dlb:
        whole = PrintRuleSetDlb(lib, port, name) && whole;
        break;
    }
  }
  return whole ? 0 : 1;
}

}  // namespace

// The three rows differ in name and help text alone, so a new option must be added to each
// optstring as well as to the handler.
constinit const Command kGetRulesRow = {
    .name = "getrules",
    .help = "get rules of a filter",
    .usage = kGetRulesUsage,
    .optstring = "hv::m:f:r:sd",
    .kind = GetRules,
};
constinit const Command kGetFwRulesRow = {
    .name = "getfwrules",
    .help = "obsolete, use getrules instead",
    .usage = kGetRulesUsage,
    .optstring = "hv::m:f:r:sd",
    .kind = GetRules,
};
constinit const Command kGetRuleSetsRow = {
    .name = "getrulesets",
    .help = "get rules of a filter",
    .usage = kGetRulesUsage,
    .optstring = "hv::m:f:r:sd",
    .kind = GetRules,
};

}  // namespace Qrelioctl
