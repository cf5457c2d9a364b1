// addfilter, deletefilter: per-vNIC filters of the hypervisor's packet-filter
// framework, created (and activated) or destroyed (and deactivated) by the
// two calls of FilterCalls.h.  addfilter first finds the virtual machine
// whose cartel id is the world id in the kernel's system-information tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "FilterCalls.h"
#include "Options.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqParams.h"

namespace Qrelioctl {

namespace {

const char kAddOrDeleteFilterUsage[] =
    "Create or destroy a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -w <number> : world id\n"
    "    -v <number> : vnic index\n"
    "    -f <number> : filter index\n"
    "    -a <string> : agent name, default agent is ostrel-sfw\n"
    "    -o <number> : on failure policy, must be 0 or 1\n"
    "    -0 <string> : filter parameters\n"
    "   ... <string> : filter parameters\n"
    "    -9 <string> : filter parameters\n"
    "    -A <string> : filter parameters\n"
    "   ... <string> : filter parameters\n"
    "    -F <string> : filter parameters\n"
    "    -h          : this help message\n";

// PortsiftFilterConfig_t: agent name, parameter count, on-failure policy,
// then 16 parameter slots {u32 index, char text[256]}.
constexpr size_t kConfigSize = 4208;
// The fields follow one another without a gap: the name fills bytes 0 to 39, the count 40 to 43
// and the policy 44 to 47. Moving one moves those after it.
constexpr size_t kAgentOffset = 0;
constexpr size_t kAgentWidth = 40;
constexpr size_t kParamCountOffset = 40;
constexpr size_t kPolicyOffset = 44;
constexpr size_t kSlotsOffset = 48;
constexpr size_t kSlotSize = 260;
constexpr size_t kSlotTextWidth = 256;
constexpr int kMaxParams = 16;
// 48 + 16 * 260 = 4208, so the last slot ends exactly where the buffer does. Changing one size
// alone stops the build here.
static_assert(kSlotsOffset + kMaxParams * kSlotSize == kConfigSize);

constexpr size_t kAgentBufferSize = 100;
constexpr size_t kBuildDateSize = 21;

// System-information nodes: the instances of "vm" and two leaves below it.
constexpr uint32_t kNodeVm = 542;
constexpr uint32_t kNodeVmmGroupInfo = 543;
constexpr uint32_t kNodeCartelId = 545;
constexpr uint32_t kVmmGroupInfoSize = 2308;

enum class Mode { Create, Delete };

// A decimal option value as the tool's 32-bit `long` takes it: text beyond
// its range saturates instead of wrapping into a small number.
int32_t decimalOption(const char* text) {
  // No end pointer is kept, so text after the digits is ignored and text without digits counts as
  // 0: "12x" gives 12 and "x" gives 0. The wider type still holds 3000000000, which then comes out
  // as 2147483647.
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// '7' gives slot 7 and 'C' gives 12; -1 tells the option callback to treat the letter as an
// ordinary option. Case matters: folding it would turn -a and -f into parameters 10 and 15.
int slotOfOption(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int deleteFilter(const FilterTarget& t, const uint8_t* config, uint32_t length) {
  uint32_t st = CreateOrDestroyFilter(t, config, length);
  if (st != 0) {
    std::fprintf(stderr, "ERROR: failed to delete filter: %d\n", static_cast<int>(st));
    return 1;
  }
  st = ActivateOrDeactivateFilter(t);
  if (st != 0) {
    std::fprintf(stderr, "ERROR: failed to deactivate filter: %d\n", static_cast<int>(st));
    return 1;
  }
  return 0;
}

// Reads the cartel id of virtual machine `vmId`; 0 or 1 after its message.
int readCartelId(uint32_t vmId, int32_t* cartelId) {
  // The list carries the one vm id and serves both reads below. This function owns it, so each
  // later return has to come after KiqParam_Destroy.
  KiqParamHandle params = KiqParam_New(KiqLayout::kListInstance, 1);
  if (params == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for KIQ param list\n");
    return 1;
  }
  // The id is a signed 32-bit value, widened with its sign.
  if (KiqParam_AddInt(params, static_cast<int64_t>(static_cast<int32_t>(vmId))) != KIQ_OK) {
    std::fprintf(stderr, "ERROR: failed to add vm id to parameter list\n");
    KiqParam_Destroy(params);
    return 1;
  }
  // The group info is not used, but a machine without one is not taken.
  uint8_t groupInfo[kVmmGroupInfoSize];
  if (Kiq_Get(kNodeVmmGroupInfo, params, groupInfo, sizeof groupInfo) != KIQ_OK) {
    std::fprintf(stderr, "ERROR: failed to get vm group info\n");
    KiqParam_Destroy(params);
    return 1;
  }
  uint8_t cartel[4] = {0, 0, 0, 0};
  KIQ_Status st = Kiq_Get(kNodeCartelId, params, cartel, sizeof cartel);
  // Released before the status is tested, so success and failure share one release.
  KiqParam_Destroy(params);
  if (st != KIQ_OK) {
    std::fprintf(stderr, "ERROR: failed to get vm cartel id\n");
    return 1;
  }
  *cartelId = static_cast<int32_t>(ByteOrder::LE::get32(cartel, 0));
  return 0;
}

// Walks the list of virtual machines and makes the create and activate calls for a machine whose
// cartel id equals t.worldId. The caller keeps the config buffer; here only its agent field is
// written.
int createFilters(const FilterTarget& t, const char* agent, uint8_t* config, uint32_t length) {
  char kernelDate[kBuildDateSize] = {};
  const char* libraryDate = nullptr;
  if (Kiq_CheckVersion(kernelDate, sizeof kernelDate, &libraryDate) != KIQ_OK) {
    // Ends the text in the last byte even if the call filled all 21, since %s reads on until a
    // NUL.
    kernelDate[kBuildDateSize - 1] = '\0';
    std::printf("KIQ build date : %s, Tovrik build date : %s\n", kernelDate, libraryDate);
    std::fflush(stdout);  // before any error line of the steps below
  }

  KiqParamHandle vms = nullptr;
  if (Kiq_GetInstanceList(kNodeVm, nullptr, &vms) != KIQ_OK) {
    std::fprintf(stderr, "ERROR: no memory for KIQ instance list\n");
    return 1;
  }
  int rc = 0;
  const uint32_t count = KiqParam_Count(vms);
  for (uint32_t i = 0; i < count && rc == 0; ++i) {
    uint32_t vmId = 0;
    if (KiqParam_GetRawU32(vms, i, &vmId) != KIQ_OK) {
      std::fprintf(stderr, "ERROR: failed to convert parameter to vm id\n");
      rc = 1;
      break;
    }
    int32_t cartelId = 0;
    rc = readCartelId(vmId, &cartelId);
    // A failed read takes this continue too: rc is then 1, the loop condition ends the walk, and
    // later machines are not looked at. With rc 0 it just skips a machine of another id.
    if (rc != 0 || cartelId != t.worldId) continue;

    ByteOrder::LE::putText(config, kAgentOffset, kAgentWidth, agent, kAgentWidth - 1);
    uint32_t st = CreateOrDestroyFilter(t, config, length);
    if (st != 0) {
      std::fprintf(stderr, "ERROR: failed to create filter: %d\n", static_cast<int>(st));
      rc = 1;
      break;
    }
    st = ActivateOrDeactivateFilter(t);
    if (st != 0) {
      std::fprintf(stderr, "ERROR: failed to activate filter: %d\n", static_cast<int>(st));
      rc = 1;
    }
  }
  // Errors inside the loop use break instead of return so that they reach this release of the
  // instance list.
  KiqParam_Destroy(vms);
  return rc;
}

int addOrDeleteFilter(const Command& row, int argc, char** argv, Mode mode) {
  char agent[kAgentBufferSize] = {};
  ZeroedBuffer configBuffer = AllocateZeroed(kConfigSize);
  uint8_t* config = configBuffer.get();
  if (config == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for filter config\n");
    return 1;
  }

  OptionLoop options(row, argc, argv);
  FilterTarget target;
  // Flags record what was given, because 0 is a value the user may type.
  bool haveWorld = false, haveVnic = false, haveFilter = false, haveAgent = false;
  int paramCount = 0;
  const auto status = options.run([&](int option, const char* value) {
    const int slot = slotOfOption(option);
    if (slot >= 0) {
      // Counts options, not slots, so a slot given twice counts twice: "-0 a -0 b" makes 2 while
      // slot 1 stays empty, and the check after the loop reports param 1 as missing.
      ++paramCount;
      // Slot 3 starts at 48 + 3 * 260 = 828, with its index there and its text from 832.
      const size_t at = kSlotsOffset + kSlotSize * static_cast<size_t>(slot);
      ByteOrder::LE::put32(config, at, static_cast<uint32_t>(slot));
      ByteOrder::LE::putText(config, at + 4, kSlotTextWidth, value, kSlotTextWidth - 1);
      return OptionVerdict::Taken;
    }
    switch (option) {
      case 'w':
        target.worldId = decimalOption(value);
        haveWorld = true;
        return OptionVerdict::Taken;
      case 'v':
        target.vnicIndex = decimalOption(value);
        haveVnic = true;
        return OptionVerdict::Taken;
      case 'f':
        target.filterIndex = decimalOption(value);
        haveFilter = true;
        return OptionVerdict::Taken;
      case 'a':
        if (!AcceptText(value, kAgentBufferSize - 1, "ERROR: invalid agent name %s")) {
          return OptionVerdict::Failed;
        }
        std::snprintf(agent, sizeof agent, "%s", value);
        haveAgent = true;
        return OptionVerdict::Taken;
      case 'o': {
        // The cast turns a negative number into a large one, -1 into 4294967295, so the single
        // test against 1 refuses both ends of the range.
        const auto policy = static_cast<uint32_t>(decimalOption(value));
        ByteOrder::LE::put32(config, kPolicyOffset, policy);
        return policy > 1 ? OptionVerdict::Refused : OptionVerdict::Taken;
      }
    }
    return OptionVerdict::Refused;
  });
  if (status) return *status;

  // The configuration has 16 slots: more parameter options cannot be sent.
  if (paramCount > kMaxParams) {
    std::fprintf(stderr, "ERROR: too many filter parameters: %d, at most %d\n", paramCount,
                 kMaxParams);
    return 1;
  }
  // The slots must be filled from 0 without a gap, since only the first paramCount are sent: "-0 a
  // -2 b" counts 2 and stops at slot 1. An empty text fails too, its first byte being 0. The limit
  // checked before keeps these reads inside the buffer.
  for (int n = 0; n < paramCount; ++n) {
    if (ByteOrder::LE::get8(config, kSlotsOffset + kSlotSize * static_cast<size_t>(n) + 4) == 0) {
      std::fprintf(stderr, "ERROR: missing param %d\n", n);
      return 1;
    }
  }
  ByteOrder::LE::put32(config, kParamCountOffset, static_cast<uint32_t>(paramCount));
  // Only the slots in use are sent: two parameters make 48 + 520 = 568 bytes, none makes 48.
  const auto length = static_cast<uint32_t>(kSlotsOffset + kSlotSize * paramCount);

  // -o is not among the required options; without it the policy field keeps the 0 of the zeroed
  // buffer.
  if (!haveVnic || !haveWorld || !haveAgent || !haveFilter) return options.refuse();
  if (mode == Mode::Delete) return deleteFilter(target, config, length);
  return createFilters(target, agent, config, length);
}

int AddFilter(const Command& row, int argc, char** argv) {
  return addOrDeleteFilter(row, argc, argv, Mode::Create);
}

int DeleteFilter(const Command& row, int argc, char** argv) {
  return addOrDeleteFilter(row, argc, argv, Mode::Delete);
}

// A colon marks an option that takes a value, which is all but h. Each character slotOfOption maps
// to a slot has to be listed here as well.
constexpr const char* kAddOrDeleteFilterOptions = "hw:v:f:a:o:0:1:2:3:4:5:6:7:8:9:A:B:C:D:E:F:";

}  // namespace

constinit const Command kAddFilterRow = {
    .name = "addfilter",
    .help = "add a filter",
    .usage = kAddOrDeleteFilterUsage,
    .optstring = kAddOrDeleteFilterOptions,
    .kind = AddFilter,
};
constinit const Command kDeleteFilterRow = {
    .name = "deletefilter",
    .help = "delete a filter",
    .usage = kAddOrDeleteFilterUsage,
    .optstring = kAddOrDeleteFilterOptions,
    .kind = DeleteFilter,
};

}  // namespace Qrelioctl
