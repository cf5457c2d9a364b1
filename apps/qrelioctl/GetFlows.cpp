// getflows, getfwflows: a filter's flow records (request 22), counted and
// then fetched, once or at each refresh interval.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterLookup.h"
#include "FilterOption.h"
#include "FirewallLib.h"
#include "FlowLine.h"
#include "NumberOption.h"
#include "Options.h"
#include "Requests.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWFlowRequests.h"
#include "qrelfw/FWPyxPort.h"

namespace Qrelioctl {

namespace {

namespace LE = ByteOrder::LE;
namespace Query = QrelFirewall::FlowQuery;

// Works with two requests on one query block: the first asks for three counts, the second hands
// over a buffer sized from them and collects the records. The handler fills in the agent name,
// port and keep flag once, and each pass rewrites the phase, buffer and count fields. Flows may
// come and go between the two requests, so a pass prints no more than the smaller of the two sums.
// With -t the passes repeat until one fails, sharing one device handle.
const char kGetFlowsUsage[] =
    "Get flow records of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -t <number> : refresh interval in seconds\n"
    "    -F <number> : flush flows in kernel after fetching, must be 0 or 1\n"
    "    -h          : this help message\n";

constexpr size_t kPortIdChars = 62;
constexpr unsigned kEmptyPause = 2;

// The defaults describe a single pass that leaves the flows in the kernel.
struct FlowOptions {
  // The filter is looked up as soon as -f is read, like every per-filter command.
  bool filterGiven = false;
  char filter[kFilterNameWidth] = {};
  char agent[kFilterNameWidth] = {};
  pyx_port_t port;
  // Kept apart from the interval so that "-t 0" means repeating without a pause, while no -t means
  // one pass.
  bool repeat = false;
  unsigned interval = 0;
  uint8_t keep = 1;
  int verbose = 0;
};

// The first operand is widened so that the additions run in 64 bits: 0xFFFFFFFF + 1 + 0 gives
// 0x100000000, not 0.
uint64_t countSum(const uint8_t* query) {
  return uint64_t{LE::get32(query, Query::kActiveCount)} + LE::get32(query, Query::kInactiveCount) +
         LE::get32(query, Query::kDropCount);
}

// One count-and-fetch pass with its pause; 1 after an "ERROR: " line when it
// cannot go on.
int FlowPass(int fd, uint8_t* query, bool withTimes, unsigned interval) {
  // On a repeated pass the block still holds the record phase and the address of a buffer already
  // freed, so these fields must be reset before the counts are requested.
  LE::put8(query, Query::kPhase, Query::kPhaseCounts);
  LE::put32(query, Query::kBufferSize, 0);
  LE::putPtr(query, Query::kBuffer, nullptr);
  for (size_t off : {Query::kActiveCount, Query::kInactiveCount, Query::kDropCount})
    LE::put32(query, off, 0);
  SendRequest(fd, kReqFlowRecords, query, Query::kSize);
  std::printf(
      "Count retrieved from kernel active(L3,L4)=%d, active(L2)+inactive(L3,L4)=%d, "
      "drop(L2,L3,L4)=%d\n",
      static_cast<int>(LE::get32(query, Query::kActiveCount)),
      static_cast<int>(LE::get32(query, Query::kInactiveCount)),
      static_cast<int>(LE::get32(query, Query::kDropCount)));
  const uint64_t wanted = countSum(query);
  // An empty pass succeeds, so repeating goes on. It waits the fixed kEmptyPause seconds instead
  // of the interval, even when there is only one pass.
  if (wanted == 0) {
    std::printf("No records found\n");
    std::fflush(stdout);
    sleep(kEmptyPause);
    return 0;
  }
  // Counts and size in 64 bits: a wrapped sum must not pass for a few records.
  const uint64_t bytes = wanted * FWFlowRecord_t::kSize + Query::kBufferHeader;
  std::fflush(stdout);  // the counts come before any error
  // The query carries the buffer size in 32 bits, so a larger buffer could not be described to the
  // kernel.
  if (bytes > UINT32_MAX) {
    // A count that fits 32 bits shows as the signed number it always has.
    if (wanted <= UINT32_MAX)
      std::fprintf(stderr, "ERROR: invalid flow record count %d\n",
                   static_cast<int>(static_cast<uint32_t>(wanted)));
    else
      std::fprintf(stderr, "ERROR: invalid flow record count %llu\n",
                   static_cast<unsigned long long>(wanted));
    return 1;
  }
  std::vector<uint8_t> buffer;
  // Turns a failed allocation into an ordinary error and exit status 1 instead of ending the
  // program by an uncaught exception.
  try {
    buffer.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ERROR: no memory for getting %llu flow records\n",
                 static_cast<unsigned long long>(wanted));
    return 1;
  }
  // The count fields keep the values of the first request when this one is sent, and are read
  // again after it.
  LE::put8(query, Query::kPhase, Query::kPhaseRecords);
  LE::put32(query, Query::kBufferSize, static_cast<uint32_t>(bytes));
  LE::putPtr(query, Query::kBuffer, buffer.data());
  SendRequest(fd, kReqFlowRecords, query, Query::kSize);
  const uint64_t got = countSum(query);
  // The buffer has room for the first sum, and the second tells how many records there are now: 10
  // then 12 shows 10, 10 then 7 shows 7.
  const uint64_t shown = got < wanted ? got : wanted;
  for (uint64_t i = 0; i < shown; ++i) {
    FWFlowRecord_t record;
    // The records follow a header of kBufferHeader bytes, so record 0 does not start at the
    // beginning of the buffer.
    std::memcpy(record.raw, buffer.data() + Query::kBufferHeader + i * FWFlowRecord_t::kSize,
                FWFlowRecord_t::kSize);
    PrintFlowLine(record, withTimes);
  }
  // Lets a reader on a pipe see this pass before the pause.
  std::fflush(stdout);
  if (interval != 0) sleep(interval);
  return 0;
}

int GetFlows(const Command& row, int argc, char** argv) {
  FlowOptions opts;
  std::strcpy(opts.agent, kDefaultAgent);
  opts.port.clear();
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    long long number = 0;
    switch (option) {
      case 'f':
        opts.filterGiven = true;
        return TakeFilterOption(value, opts.filter, opts.agent, &opts.port);
      case 't':
        // The upper bound is what the unsigned interval can hold, so the cast below loses nothing.
        if (!ParseInteger(value, 10, 0, UINT32_MAX, &number)) return OptionVerdict::Refused;
        opts.repeat = true;
        opts.interval = static_cast<unsigned>(number);
        return OptionVerdict::Taken;
      case 'F':
        if (!ParseInteger(value, 10, INT32_MIN, INT32_MAX, &number)) return OptionVerdict::Refused;
        if (number > 1) {
          std::fprintf(stderr, "ERROR: Invalid flush value %d, expected 0 or 1\n",
                       static_cast<int>(number));
          return OptionVerdict::Failed;
        }
        // The option says flush but the query field says keep, so the low bit is inverted: -F 0
        // gives 1 and -F 1 gives 0.
        opts.keep = static_cast<uint8_t>((number & 0xFF) ^ 1);
        return OptionVerdict::Taken;
      case 'v':
        // Whether the count is above zero is all that matters: it turns on the times in each flow
        // line.
        ++opts.verbose;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (status) return *status;
  if (!opts.filterGiven) {
    std::fprintf(stderr, "ERROR: filter is missing.\n");
    return options.refuse();
  }

  FWLibHandle_t lib = nullptr;
  if (OpenFirewallLib(&lib) != 0) return 1;

  uint8_t query[Query::kSize] = {};
  LE::putText(query, Query::kFilterName, Query::kFilterNameWidth, opts.agent);
  // Built from a cleared port with only the id, index and type copied over, so nothing else held
  // in the looked-up port reaches the kernel. The id is limited to kPortIdChars.
  pyx_port_t sent;
  sent.clear();
  sent.setId(opts.port.id(), kPortIdChars);
  sent.setIndex(opts.port.index());
  sent.setType(opts.port.type());
  std::memcpy(query + Query::kPort, sent.raw, pyx_port_t::kSize);
  LE::put8(query, Query::kKeep, opts.keep);

  const int fd = OpenDevice(kFirewallDevice);
  int result = 0;
  // At least one pass runs, and the first failure ends the loop even with -t. The device and the
  // library are released after the last pass, not between passes.
  do {
    result = FlowPass(fd, query, opts.verbose > 0, opts.interval);
  } while (result == 0 && opts.repeat);
  CloseDevice(fd);
  FW_Exit(lib);
  return result;
}

}  // namespace

constinit const Command kGetFwFlowsRow = {
    .name = "getfwflows",
    .help = "obsolete, use getflows instead",
    .usage = kGetFlowsUsage,
    .optstring = "hf:t:F:v",
    .kind = GetFlows,
};
constinit const Command kGetFlowsRow = {
    .name = "getflows",
    .help = "get flows of a filter",
    .usage = kGetFlowsUsage,
    .optstring = "hf:t:F:v",
    .kind = GetFlows,
};

}  // namespace Qrelioctl
