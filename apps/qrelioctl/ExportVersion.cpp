// setexportversion, getexportversion: the tapwalk export version of a filter
// (request 19).  The header's length covers the fixed part; the 32-bit value
// follows it.
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "DeviceAccess.h"
#include "LibraryCommand.h"
#include "NumberOption.h"
#include "Options.h"
#include "Requests.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

namespace ExportRequest {
// Byte offsets and widths in the request block: a 100-byte filter name, then three 32-bit words at
// 100, 104 and 108.
constexpr size_t kFilter = 0, kFilterWidth = 100, kOperation = 100, kValueLength = 104,
                 kValue = 108;
// Both commands send the same request number; this word at kOperation tells setting from getting.
constexpr uint32_t kSet = 0xc0044471, kGet = 0xc0044470;
}  // namespace ExportRequest

const char kSetUsage[] =
    "Set tapwalk export version for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -e <number> : export version to set\n"
    "    -h          : this help message\n";

const char kGetUsage[] =
    "Get tapwalk export version for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

// getexportversion has no --export: it is an unknown option there.
constexpr option kSetLong[] = {{"help", no_argument, nullptr, 'h'},
                               {"verbose", optional_argument, nullptr, 'v'},
                               {"filter", required_argument, nullptr, 'f'},
                               {"export", required_argument, nullptr, 'e'},
                               {nullptr, 0, nullptr, 0}};

enum class Mode { Set, Get };

// Shared body of both commands: mode picks the operation word, the messages and whether a version
// is required. Options are parsed first, then one block is filled, sent and read back. Returns 0
// when the kernel answers 0, 1 for a missing option or another answer, and otherwise the status
// the option loop ended with.
int ExportVersion(const Command& row, int argc, char** argv, Mode mode) {
  using namespace ExportRequest;
  const bool set = mode == Mode::Set;
  char filter[kFilterWidth] = "";
  int verbose = 0;
  long long version = 0;
  // A separate flag is needed because any 32-bit value, 0 and negative ones included, can be a
  // version, so no value is left to mean "not given".
  bool haveVersion = false;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    switch (option) {
      case 'v':
        return AddVerboseLevel(value, &verbose) ? OptionVerdict::Taken : OptionVerdict::Refused;
      case 'f':
        // A longer name is cut to 99 bytes and still terminated. An empty argument leaves the
        // array empty and is reported below as a missing filter.
        std::snprintf(filter, sizeof filter, "%s", value);
        return OptionVerdict::Taken;
      case 'e':
        // The bounds are those of int32_t, so the later casts of version to 32 bits lose nothing.
        if (!ParseInteger(value, 10, INT32_MIN, INT32_MAX, &version)) return OptionVerdict::Refused;
        haveVersion = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (status) return *status;
  // Printed before the checks below, so these lines appear even when the command then stops for a
  // missing option.
  if (verbose > 0) {
    std::printf("verbose level : %d\n", verbose);
    std::printf("portsift filter: %s\n", filter);
  }
  if (filter[0] == '\0') {
    std::fprintf(
        stderr, set ? "ERROR: Filter name is not specified\n" : "ERROR: filter is not specified\n");
    return 1;
  }
  if (set && !haveVersion) {
    std::fprintf(stderr, "ERROR: Export version is not specified\n");
    return 1;
  }

  // Starts zeroed, so no leftover stack bytes travel in the parts that are not written below.
  uint8_t block[kExportVersionBlockSize] = {};
  ByteOrder::LE::putText(block, kFilter, kFilterWidth, filter, kFilterWidth - 1);
  ByteOrder::LE::put32(block, kOperation, set ? kSet : kGet);
  ByteOrder::LE::put32(block, kValueLength, 4);
  // The cast keeps the bit pattern: -1 travels as 0xffffffff, and the cast back to int32_t in the
  // get branch would show such a value as -1 again.
  ByteOrder::LE::put32(block, kValue, set ? static_cast<uint32_t>(version) : 0);
  // The reply to a get arrives in the same block, so kValue is read only after the answer has
  // proved to be 0.
  const int32_t answer = SendOnlyRequest(kReqExportVersion, block, kExportVersionHeaderLength);
  if (answer == 0) {
    if (set) {
      std::printf("Set export version to %d\n", static_cast<int>(version));
    } else {
      std::printf("Current export version: %d\n",
                  static_cast<int32_t>(ByteOrder::LE::get32(block, kValue)));
    }
  } else {
    std::fprintf(stderr,
                 set ? "ERROR: Failed to set export version: %d\n"
                     : "ERROR: Failed to get export version: %d\n",
                 answer);
  }
  return answer == 0 ? 0 : 1;
}

int SetExportVersion(const Command& row, int argc, char** argv) {
  return ExportVersion(row, argc, argv, Mode::Set);
}

int GetExportVersion(const Command& row, int argc, char** argv) {
  return ExportVersion(row, argc, argv, Mode::Get);
}

}  // namespace

constinit const Command kGetExportVersionRow = {
    .name = "getexportversion",
    .help = "get tapwalk export version",
    .usage = kGetUsage,
    .optstring = "hv::f:",
    .longOptions = kFilterLongOptions,
    .kind = GetExportVersion,
};
constinit const Command kSetExportVersionRow = {
    .name = "setexportversion",
    .help = "set tapwalk export version",
    .usage = kSetUsage,
    .optstring = "hv::f:e:",
    .longOptions = kSetLong,
    .kind = SetExportVersion,
};

}  // namespace Qrelioctl
