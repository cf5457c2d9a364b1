// setverbose: the kernel module's own log component and level.
#include <strings.h>

#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "LibraryCommand.h"
#include "NumberOption.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

namespace {

const char kSetVerboseUsage[] =
    "Set log level.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -c <comp>   : component name, either cp or dp\n"
    "    -v <number> : verbose level, from 0 to 15\n"
    "    -h          : this help message\n";

// Numeric component ids passed to FW_EnableVerboseLog; 0, the starting value of `component`, is
// neither of them.
constexpr uint32_t kDataPath = 1;
constexpr uint32_t kControlPath = 2;

int SetVerbose(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  // Neither -c nor -v is checked for after the loop; whichever is left out is passed to the
  // library as 0.
  uint32_t component = 0;
  uint32_t level = 0;
  OptionLoop options(row, argc, argv);
  // Here -v is the level to be set, not the logging option that the sibling commands hand to
  // LibraryCommand. That is why only f is forwarded and v is handled in place.
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'c':
        if (strcasecmp(value, "DP") == 0) {
          component = kDataPath;
        } else if (strcasecmp(value, "CP") == 0) {
          component = kControlPath;
        } else {
          return OptionVerdict::Refused;
        }
        return OptionVerdict::Taken;
      case 'v': {
        // The range is the library's to judge; only a number is taken.
        long long v = 0;
        // The upper bound is the largest value `level` can hold, so the cast below loses nothing.
        // A level such as 99 passes here and is left for the library to accept or reject.
        if (!ParseInteger(value, 10, 0, UINT32_MAX, &v)) return OptionVerdict::Refused;
        level = static_cast<uint32_t>(v);
        return OptionVerdict::Taken;
      }
      case 'f':
        return command.take(option, value).value_or(OptionVerdict::Refused);
    }
    return OptionVerdict::Refused;
  });
  if (early) return *early;
  // Uses openLibrary() with no requireFilter() before it, unlike the commands that insist on -f.
  // It must still come before lib() and port() are used.
  if (!command.openLibrary()) return 1;
  // The status is kept rather than only compared, because the error line turns it into text.
  const FWStatus_t status =
      FW_EnableVerboseLog(command.lib(), command.port(), nullptr, component, level);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to set verbose log: %s\n", FW_GetErrorString(status));
    return 1;
  }
  return 0;
}

}  // namespace

constinit const Command kSetVerboseRow = {
    .name = "setverbose",
    .help = "set verbose level in kernel",
    .usage = kSetVerboseUsage,
    .optstring = "hc:v:f:",
    .kind = SetVerbose,
};

}  // namespace Qrelioctl
