// qrelfwcli: rule-language commands from -c texts and -l files (or standard
// input), loaded and run one entry at a time, in option order.
#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWConfigText.h"

namespace Qrelioctl {

namespace {

const char kQrelFwCliUsage[] =
    "Usage: %s %s <options>\n"
    "    -v <number> : verbose level of output\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -l <file>   : file of config commands\n"
    "    -c <cmd>    : config command\n"
    "    -h          : this help message\n";

// The long names map to the short letters, so one callback serves both. Note that --file is -l,
// while -f is --filter.
constexpr option kQrelFwCliLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},          {"verbose", optional_argument, nullptr, 'v'},
    {"filter", required_argument, nullptr, 'f'},  {"file", required_argument, nullptr, 'l'},
    {"command", required_argument, nullptr, 'c'}, {nullptr, 0, nullptr, 0}};

constexpr size_t kMaxConfigs = 256;

struct ConfigEntry {
  bool isFile;
  // Points into argv, or at the text getopt found there; not owned, and valid as long as the
  // arguments are.
  const char* text;
};

FWStatus_t LoadEntry(const ConfigEntry& entry, FWLibHandle_t* opened, FWFileHandle_t* commands) {
  if (!entry.isFile) return FW_LoadConfigString(entry.text, opened, commands);
  // Only an -l entry can mean standard input; `-c -` is taken as the config text "-".
  if (std::strcmp(entry.text, "-") == 0) return FW_LoadConfigFile2(stdin, "-", opened, commands);
  return FW_LoadConfigFile(entry.text, opened, commands);
}

// One entry: load, switch to the channel it names, run, free.  False after
// its error line.
bool RunEntry(LibraryCommand& command, const ConfigEntry& entry) {
  FWLibHandle_t opened = nullptr;
  FWFileHandle_t commands = nullptr;
  FWStatus_t status = LoadEntry(entry, &opened, &commands);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Could not load config `%s': %s\n", entry.text,
                 FW_GetErrorString(status));
    return false;
  }
  // An entry may open no library handle; it then runs on the one the command already holds. A
  // replacement stays in place for the entries after it.
  if (opened != nullptr) {
    status = command.replaceLibrary(opened);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: Failed to free old library `%s': %s\n", entry.text,
                   FW_GetErrorString(status));
      // From here on the loaded commands belong to this function, so each way out has to free
      // them.
      FW_FreeConfigFile(commands);
      return false;
    }
  }
  // Without a filter name the evaluation gets a null port instead of an unfilled one.
  pyx_port_t* port = command.port()->isGiven() ? command.port() : nullptr;
  status = FW_EvaluateConfigFile(command.lib(), commands, port, 0);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to eval config `%s': %s\n", entry.text,
                 FW_GetErrorString(status));
    FW_FreeConfigFile(commands);
    return false;
  }
  // Logged only after the evaluation succeeded, and before the free, so a config that took effect
  // is on record even if freeing it fails.
  syslog(LOG_NOTICE, "Filter %s was configured with `%s'.\n", command.filterName(), entry.text);
  status = FW_FreeConfigFile(commands);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to free config `%s': %s\n", entry.text,
                 FW_GetErrorString(status));
    return false;
  }
  return true;
}

int QrelFwCli(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  std::vector<ConfigEntry> entries;
  entries.reserve(kMaxConfigs);
  // Entries beyond the limit are reported and dropped, and the first ones
  // still run; but a script that never ran fails the command.
  bool dropped = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    // Shared options go to the command object; one it does not know comes back empty and is
    // refused with the usage.
    if (option != 'c' && option != 'l')
      return command.take(option, value).value_or(OptionVerdict::Refused);
    if (entries.size() == kMaxConfigs) {
      std::fprintf(stderr, "ERROR: cannot accept more than %zu configs\n", kMaxConfigs);
      dropped = true;
    } else {
      entries.push_back({option == 'l', value});
    }
    // An entry over the limit still counts as taken, so parsing goes on and the later options are
    // read.
    return OptionVerdict::Taken;
  });
  if (early) return *early;
  // Created after the parse and kept until return, so it spans the opening and every entry that
  // runs.
  ScopedLibPrinting printing;
  // The library is opened before the entries are checked, so a command line without any still
  // attempts the open, then fails with status 1.
  if (!command.open() || entries.empty()) return 1;
  for (const ConfigEntry& entry : entries) {
    // The first failure ends the run; later entries are not tried, and nothing here undoes the
    // earlier ones.
    if (!RunEntry(command, entry)) return 1;
  }
  // With 257 entries the first 256 run, yet the status is 1.
  return dropped ? 1 : 0;
}

}  // namespace

constinit const Command kQrelFwCliRow = {
    .name = "qrelfwcli",
    .help = "qrelfwcli tool",
    .usage = kQrelFwCliUsage,
    .optstring = "hv::m:f:l:c:",
    .longOptions = kQrelFwCliLongOptions,
    .kind = QrelFwCli,
};

}  // namespace Qrelioctl
