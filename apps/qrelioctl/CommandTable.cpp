/*
 * Turns the first argument into a command and the command's result into the exit status. Main sets
 * up standard output and the system log, Dispatch looks the word up in the row table, and
 * Command::run passes the row to the RunKind overload for its kind. The row travels along with the
 * arguments, so handlers shared by several commands can read its options and usage. The status
 * returns the same way and passes through FinishStandardOutput last.
 */
#include "CommandTable.h"

#include <strings.h>
#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "Commands.h"
#include "StandardOutput.h"

namespace Qrelioctl {

namespace {

// Both %s take the program name here, unlike the usage texts of the other rows, whose second one
// is the command word.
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

void PrintUsage(char** argv) {
  // Covers a null argv and an argv without a program name, either of which would otherwise reach
  // %s as null.
  const char* prog = argv && argv[0] ? argv[0] : "qrelioctl";
  std::printf(kUsage, prog, prog);
}

// Each row is defined beside its handler; the order here is the dispatch
// order.
const Command* const kCommands[] = {
    &kGetFiltersRow,
    &kGetFwFiltersRow,
    &kGetRulesRow,
    &kGetFwRulesRow,
    &kGetRuleSetsRow,
    &kLoadRuleSetRow,
    &kGetAddrSetsRow,
    &kGetFwAddrSetsRow,
    &kGetSpoofGuardRow,
    &kGetFwSpoofGuardRow,
    &kGetFwFlowsRow,
    &kGetFlowsRow,
    &kGetDiscoveredIpsRow,
    &kSetIpDiscoveryRow,
    &kClearDiscoveredIpsRow,
    &kHelpRow,
    &kLoadContainerSetRow,
    &kLoadSpoofguardRow,
    &kDeleteRulesRow,
    &kAddFilterRow,
    &kDeleteFilterRow,
    &kGetFilterTablesRow,
    &kCreateAgentRow,
    &kDestroyAgentRow,
    &kCreateInstanceRow,
    &kDestroyInstanceRow,
    &kReplaceInstanceRow,
    &kGetInstancesRow,
    &kCreateProfileRow,
    &kDestroyProfileRow,
    &kGetProfilesRow,
    &kSetVerboseRow,
    &kGreRow,
    &kGetFlowExclusionRow,
    &kSetFlowExclusionRow,
    &kLoadFlowExclusionRow,
    &kLoadServiceProfileRow,
    &kLoadServiceInstanceRow,
    &kQrelFwCliRow,
    &kGetFilterStatRow,
    &kClearFilterStatRow,
    &kSetFilterFlagsRow,
    &kSetTcpStrictRow,
    &kGetTcpStrictRow,
    &kGetKifFlagsRow,
    &kSetThresholdsRow,
    &kGetThresholdsRow,
    &kLoadIpfixConfigRow,
    &kTracePelkdRow,
    &kLoadThresholdsRow,
    &kGetTimeoutRow,
    &kSetTimeoutRow,
    &kClrPsfTableRow,
    &kClrConnectionRow,
    &kSetSharedAddrSetRow,
    &kGetSharedAddrSetRow,
    &kSetAddrSetCfgRow,
    &kSetAttrRow,
    &kGetExportVersionRow,
    &kSetExportVersionRow,
};

// One overload for each alternative of CommandKind. A new kind without its own overload does not
// compile, because std::visit needs a call for each of them.
int RunKind(CommandHandler handler, const Command& row, int argc, char** argv) {
  return handler(row, argc, argv);
}
int RunKind(const PrintedGetter& getter, const Command& row, int argc, char** argv) {
  return RunPrintedGetter(getter, row, argc, argv);
}
int RunKind(const ConfigFilePrint& file, const Command& row, int argc, char** argv) {
  return RunConfigFilePrint(file, row, argc, argv);
}
// The request code comes from the row, which is how one function serves a pair such as createagent
// and destroyagent.
int RunKind(const RequestCommand& family, const Command& row, int argc, char** argv) {
  return family.run(row, argc, argv, family.request);
}

}  // namespace

// help: the program's usage; it reads no options.
constinit const Command kHelpRow = {
    .name = "help",
    .help = "standard help message",
    .usage = kUsage,
    .optstring = "",
    .kind = Usage,
};

int Command::run(int argc, char** argv) const {
  return std::visit([&](const auto& shape) { return RunKind(shape, *this, argc, argv); }, kind);
}

const Command* const* commandsBegin() {
  return std::begin(kCommands);
}
const Command* const* commandsEnd() {
  return std::end(kCommands);
}

// A linear search in table order, so "GetRules" finds getrules, and of two equal names the earlier
// row would win. The word must not be null; Dispatch checks argc before it calls.
const Command* findCommand(const char* word) {
  for (const Command* c : kCommands) {
    if (strcasecmp(c->name, word) == 0) return c;
  }
  return nullptr;
}

// Asking for help is a success and returns 0, while Dispatch prints the same text for a missing
// command and returns 1.
int Usage(const Command& /*row*/, int /*argc*/, char** argv) {
  PrintUsage(argv);
  return 0;
}

namespace {

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(argv);
    return 1;
  }
  const Command* cmd = findCommand(argv[1]);
  if (cmd == nullptr) {
    std::fprintf(stderr, "ERROR: unknown command `%s'\n\n", argv[1]);
    // Pushes the error out before the usage text, which goes to the other stream.
    std::fflush(stderr);
    PrintUsage(argv);
    return 1;
  }
  return cmd->run(argc, argv);
}

}  // namespace

int Main(int argc, char** argv) {
  const char* prog = argc > 0 && argv[0] ? argv[0] : "qrelioctl";
  const char* slash = std::strrchr(prog, '/');
  TakeStandardOutput();
  // openlog keeps the pointer instead of copying the name. It points into argv[0] or a literal,
  // and both outlive the logging. A path such as "/bin/qrelioctl" is logged as "qrelioctl".
  openlog(slash ? slash + 1 : prog, LOG_CONS, LOG_AUTHPRIV);
  // Every command ends here, so none reports success for output it lost.
  return FinishStandardOutput(Dispatch(argc, argv));
}

}  // namespace Qrelioctl
