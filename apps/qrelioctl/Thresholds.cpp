// getthresholds, setthresholds: the module's event thresholds for CPU and
// connections per second (requests 29 and 28), and the memory figures of the
// host's heap-statistics script.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Commands.h"
#include "DeviceAccess.h"
#include "Options.h"
#include "Requests.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWRunCommand.h"

namespace Qrelioctl {

namespace {

namespace ThresholdsRequest {
constexpr size_t kGiven = 0, kCpu = 1, kCpuUsage = 2, kMemory = 3, kCps = 4;
constexpr uint8_t kCpuGiven = 1, kCpsGiven = 2;
}  // namespace ThresholdsRequest

constexpr const char* kHeapStatsScript = "/bin/qrel_heap_stats.sh";
constexpr int kHeapStatsCapacity = 1024;
constexpr long long kMaxCpuPercent = 100, kMaxCps = 100000;

const char kGetUsage[] =
    "Get the event thresholds for CPU, Memory and CPS.\n\n"
    "Usage: %s %s <options>\n"
    "    -h          : this help message\n";

const char kSetUsage[] =
    "Set the event thresholds for CPU, Memory and CPS.\n\n"
    "Usage: %s %s <options>\n"
    "    -c <number> : Percent number to raise CPU threshold cross event\n"
    "    -p <number> : CPS Number to raise CPS threshold cross event\n"
    "    -h          : this help message\n";

struct HeapTotals {
  unsigned long long available = 0;
  unsigned long long size = 0;
};

// A number as "%llu" reads it: blanks, an optional plus, digits. A minus
// would wrap around, a value beyond 64 bits would be clipped: both refused.
bool ReadHeapNumber(const char** text, unsigned long long* value) {
  const char* p = *text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtoull(p, &end, 10);
  *text = end;
  return errno != ERANGE;
}

// One line of the script, read as "%llu,%llu" reads it (what follows the
// second number is not looked at); totals that would wrap are refused.
bool AddHeapLine(const std::string& line, HeapTotals* totals) {
  const char* p = line.c_str();
  unsigned long long available = 0, size = 0;
  if (!ReadHeapNumber(&p, &available) || *p++ != ',' || !ReadHeapNumber(&p, &size) ||
      available > ULLONG_MAX - totals->available || size > ULLONG_MAX - totals->size)
    return false;
  totals->available += available;
  totals->size += size;
  return true;
}

// The script's lines summed; false (after the message) when its output is
// not what it should be.
bool ReadHeapStats(HeapTotals* totals) {
  char output[kHeapStatsCapacity + 1] = {};
  char errors[kHeapStatsCapacity + 1] = {};
  int outLength = kHeapStatsCapacity, errLength = kHeapStatsCapacity;
  char* const argv[] = {const_cast<char*>(kHeapStatsScript), nullptr};
  if (!QrelFirewall::RunCommand(kHeapStatsScript, argv, output, &outLength, errors, &errLength,
                                nullptr, 0) ||
      outLength < 0) {
    std::printf("Failed to run %s\n", kHeapStatsScript);
    return false;
  }
  std::string text(output);
  const bool cut = outLength >= kHeapStatsCapacity;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  size_t lines = 0;
  size_t start = 0;
  while (!cut && start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (!AddHeapLine(line, totals)) {
      std::printf("Heap stats output (%s) in unexpected format.\n", line.c_str());
      return false;
    }
    ++lines;
  }
  if (lines == 0) {
    std::printf("Heap stats output (%s) in unexpected format.\n", text.c_str());
    return false;
  }
  return true;
}

// Percent of the heap in use; 0 when the figures make no sense.
unsigned UsagePercent(const HeapTotals& totals) {
  if (totals.size == 0 || totals.available > totals.size) return 0;
  const unsigned __int128 used = totals.size - totals.available;
  return static_cast<unsigned>(used * 100 / totals.size) % 256;
}

// A decimal option as the command has always read it: digits first, then
// anything; a value beyond the range of the field's 32 bits is a range error.
bool ReadThreshold(const char* text, long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text, &end, 10);
  if (errno == 0 && (*value > INT32_MAX || *value < INT32_MIN)) errno = ERANGE;
  if (errno == ERANGE || (errno != 0 && *value == 0)) {
    std::perror("strtol");
    return false;
  }
  if (end == text) {
    std::fprintf(stderr, "ERROR: No digits were found\n");
    return false;
  }
  return true;
}

int GetThresholds(const Command& row, int argc, char** argv) {
  using namespace ThresholdsRequest;
  OptionLoop options(row, argc, argv);
  if (const auto status = options.run([](int, const char*) { return OptionVerdict::Refused; }))
    return *status;

  uint8_t block[kThresholdsBlockSize] = {};
  SendOnlyRequest(kReqGetThresholds, block, kThresholdsBlockSize);
  std::printf("%-32s\n", "CPU");
  std::printf("%-32s : %d\n", "Configured threshold %", block[kCpu]);
  std::printf("%-32s : %d\n", "Current usage %", block[kCpuUsage]);
  std::printf("%-32s\n", "CPS");
  std::printf("%-32s : %d\n", "Configured threshold ",
              static_cast<int>(ByteOrder::LE::get32(block, kCps)));

  HeapTotals totals;
  if (!ReadHeapStats(&totals)) return 1;
  std::printf("%-32s\n", "Memory");
  std::printf("%-32s : %d\n", "Configured threshold %", block[kMemory]);
  std::printf("%-32s : %u\n", "Current usage %", UsagePercent(totals));
  std::printf("%-32s : %llu\n", "Total Max Available", totals.available);
  std::printf("%-32s : %llu\n", "Total Max Size", totals.size);
  return 0;
}

int SetThresholds(const Command& row, int argc, char** argv) {
  using namespace ThresholdsRequest;
  uint8_t block[kThresholdsBlockSize] = {};
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    long long number = 0;
    if (!ReadThreshold(value, &number)) return OptionVerdict::Failed;
    if (option == 'c') {
      if (static_cast<unsigned long long>(number) > kMaxCpuPercent) {
        std::fprintf(stderr, "ERROR: Invalid entry %d.\n", static_cast<int>(number));
        return OptionVerdict::Failed;
      }
      block[kCpu] = static_cast<uint8_t>(number);
      block[kGiven] |= kCpuGiven;
    } else {
      if (number < 0 || number > kMaxCps) {
        std::fprintf(stderr, "ERROR: Invalid entry %d. Try 0 to 100000\n",
                     static_cast<int>(number));
        return OptionVerdict::Failed;
      }
      ByteOrder::LE::put32(block, kCps, static_cast<uint32_t>(number));
      block[kGiven] |= kCpsGiven;
    }
    return OptionVerdict::Taken;
  });
  if (status) return *status;
  if (block[kGiven] == 0) {
    std::fprintf(stderr, "ERROR: CPU or CPS threshold value not provided.\n");
    return 1;
  }
  SendOnlyRequest(kReqSetThresholds, block, kThresholdsBlockSize);
  return 0;
}

}  // namespace

constinit const Command kSetThresholdsRow = {
    .name = "setthresholds",
    .help = "set memory and cpu threshold",
    .usage = kSetUsage,
    .optstring = "hc:p:",
    .kind = SetThresholds,
};
constinit const Command kGetThresholdsRow = {
    .name = "getthresholds",
    .help = "get memory and cpu threshold",
    .usage = kGetUsage,
    .optstring = "h",
    .kind = GetThresholds,
};

}  // namespace Qrelioctl
