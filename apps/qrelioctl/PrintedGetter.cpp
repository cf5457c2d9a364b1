/*
 * Runs one library getter for a filter named on the command line. Options are read first, then the
 * filter is checked, and only then is the call made, so a bad command line never reaches the
 * getter.
 */
#include "PrintedGetter.h"

#include <cstdio>

#include "CommandTable.h"
#include "LibraryCommand.h"

namespace Qrelioctl {

int RunPrintedGetter(const PrintedGetter& getter, const Command& row, int argc, char** argv) {
  LibraryCommand command;
  OptionLoop options(row, argc, argv);
  if (auto early = command.takeOnlyLibraryOptions(options)) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  return command.runPrinted([&] {
    // The call needs somewhere to put its answer, but the value is not used here.
    uint32_t value = 0;
    if (getter.call(command.lib(), command.port(), nullptr, &value) == FW_STATUS_OK) return true;
    std::fprintf(stderr, "%s", getter.failure);
    return false;
  });
}

}  // namespace Qrelioctl
