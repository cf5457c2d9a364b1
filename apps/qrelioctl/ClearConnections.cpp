// clrconnection: drops every connection a filter tracks.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWConnections.h"

namespace Qrelioctl {

namespace {

const char kClearConnectionsUsage[] =
    "Clear all active connections of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name\n"
    "    -v<number>  : enable verbose log\n"
    "    -h          : this help message\n";

int ClearConnections(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  // The short -v wants its number; the long one may go without.
  OptionLoop options(row, argc, argv);
  if (auto early = command.takeOnlyLibraryOptions(options)) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissing)) return *missing;
  if (!command.openLibrary()) return 1;
  // Only the lines: this command has never set the library's level.
  if (command.verboseLevel() != 0) {
    std::printf("verbose level : %d\n", command.verboseLevel());
    std::printf("portsift name : %s\n", command.filterName());
  }
  ScopedLibPrinting printing;
  uint32_t cleared = 0;
  const FWStatus_t status = FW_ClearAllConnection(command.lib(), command.port(), nullptr, &cleared);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to clear connection: %s\n", FW_GetErrorString(status));
    return 1;
  }
  return 0;
}

}  // namespace

constinit const Command kClrConnectionRow = {
    .name = "clrconnection",
    .help = "clear all active connections of a filter",
    .usage = kClearConnectionsUsage,
    .optstring = "hv:f:",
    .longOptions = kFilterLongOptions,
    .kind = ClearConnections,
};

}  // namespace Qrelioctl
