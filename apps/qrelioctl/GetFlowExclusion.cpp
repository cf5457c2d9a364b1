// getflowexclusion: the flow configuration of the host or of one filter
// (request 26), printed and optionally saved to the daemon's file.
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterOption.h"
#include "FlowConfigPrinter.h"
#include "FlowConfigRequest.h"
#include "FlowConfigSave.h"
#include "Options.h"
#include "Requests.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

// Builds one request block with the filter name, the size of a record buffer and its address,
// sends it to the kernel, and reads the flags and the length back from the same block. The records
// themselves arrive in the buffer, which must therefore outlive the request. They are then
// printed, and with -e the flags and records are also saved, which is accepted for the host-wide
// setting alone.
const char kUsage[] =
    "Get current flow exclusion setting of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -e <string> : file name to save setting\n"
    "    -l          : print setting in long format\n"
    "    -h          : this help message\n";

constexpr size_t kMaxRecords = FWFlowExclusion_t::kMaxRecords;
constexpr size_t kRecordSize = FWFlowExclusion_t::kSize;

int GetFlowExclusion(const Command& row, int argc, char** argv) {
  using namespace FlowConfigRequest;
  char filter[kFilterNameWidth] = "";
  const char* exportPath = nullptr;
  bool longFormat = false;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    switch (option) {
      case 'e':
        exportPath = value;
        break;
      case 'f':
        // The limit of one less than the width leaves room for the terminator, so the copy below
        // does not cut the name.
        if (!AcceptText(value, kFilterNameWidth - 1, "ERROR: invalid filter name %s\n"))
          return OptionVerdict::Failed;
        std::snprintf(filter, sizeof filter, "%s", value);
        break;
      case 'l':
        longFormat = true;
        break;
    }
    return OptionVerdict::Taken;
  });
  if (status) return *status;
  // Checked after the loop because -e and -f may come in either order.
  if (exportPath != nullptr && filter[0] != '\0') {
    std::fprintf(stderr, "ERROR: cannot export filter specific configuration to file.\n");
    return 1;
  }

  ZeroedBuffer records = AllocateZeroed(kMaxRecords * kRecordSize);
  if (!records) {
    std::fprintf(stderr, "ERROR: no memory for %d flow exclusion records\n",
                 static_cast<int>(kMaxRecords));
    return 1;
  }
  uint8_t block[kFlowConfigBlockSize] = {};
  ByteOrder::LE::putText(block, kFilter, kFilterNameWidth, filter, kFilterNameWidth - 1);
  // This field works both ways: it carries the room in bytes to the kernel and the length of the
  // records back.
  ByteOrder::LE::put32(block, kLength, static_cast<uint32_t>(kMaxRecords * kRecordSize));
  ByteOrder::LE::putPtr(block, kRecords, records.get());
  SendOnlyRequest(kReqGetFlowConfig, block, kFlowConfigBlockSize);

  const uint32_t flags = ByteOrder::LE::get32(block, kFlags);
  const uint32_t length = ByteOrder::LE::get32(block, kLength);
  // A remainder means the length does not describe whole records, so nothing in the buffer is
  // interpreted.
  if (length % kRecordSize != 0) {
    std::fprintf(stderr, "ERROR: invalid flow exclusion length %u\n", length);
    return 1;
  }
  // The kernel's length may claim more than the room it was given: the
  // records beyond it are lost, and the listing (and a save) is not whole.
  const size_t claimed = length / kRecordSize;
  // Reading stops at the end of the buffer: a claim of kMaxRecords + 2 prints kMaxRecords records
  // and then reports the shortfall.
  const size_t count = claimed < kMaxRecords ? claimed : kMaxRecords;
  if (filter[0] == '\0') PrintFlowCollection(flags);
  PrintFlowExclusions(records.get(), count, longFormat);
  if (claimed > count) {
    // Puts the listing ahead of the error when both streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR: %zu flow exclusion records reported, only %zu read\n", claimed,
                 count);
    return 1;
  }
  // Comes after the check for lost records, so a listing cut short is not written to the file.
  if (exportPath == nullptr) return 0;
  PrintFlowAggregation(flags);
  if (!SaveFlowConfig(exportPath, flags, reinterpret_cast<FWFlowExclusion_t*>(records.get()),
                      count))
    return 1;
  std::printf("Saved flow exclusion config file: %s\n", exportPath);
  return 0;
}

}  // namespace

constinit const Command kGetFlowExclusionRow = {
    .name = "getflowexclusion",
    .help = "get flow exclusion setting",
    .usage = kUsage,
    .optstring = "he:f:l",
    .kind = GetFlowExclusion,
};

}  // namespace Qrelioctl
