// addfilter, deletefilter: per-vNIC filters of the hypervisor's packet-filter
// framework, created (and activated) or destroyed (and deactivated) by two
// hypervisor calls.  addfilter first finds the virtual machine whose cartel
// id is the world id in the kernel's system-information tree.
#include <getopt.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Commands.h"
#include "Options.h"
#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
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
constexpr size_t kAgentOffset = 0;
constexpr size_t kAgentWidth = 40;
constexpr size_t kParamCountOffset = 40;
constexpr size_t kPolicyOffset = 44;
constexpr size_t kSlotsOffset = 48;
constexpr size_t kSlotSize = 260;
constexpr size_t kSlotTextWidth = 256;
constexpr int kMaxParams = 16;
static_assert(kSlotsOffset + kMaxParams * kSlotSize == kConfigSize);

constexpr size_t kAgentBufferSize = 100;
constexpr size_t kBuildDateSize = 21;

constexpr uint32_t kCallCreateOrDestroy = 0x43e;
constexpr uint32_t kCallActivateOrDeactivate = 0x43d;

// System-information nodes: the instances of "vm" and two leaves below it.
constexpr uint32_t kNodeVm = 542;
constexpr uint32_t kNodeVmmGroupInfo = 543;
constexpr uint32_t kNodeCartelId = 545;
constexpr uint32_t kVmmGroupInfoSize = 2308;

enum class Mode { Create, Delete };

struct FilterTarget {
  int32_t worldId = 0;
  int32_t vnicIndex = 0;
  int32_t filterIndex = 0;
};

// A decimal option value as the tool's 32-bit `long` takes it: text beyond
// its range saturates instead of wrapping into a small number.
int32_t decimalOption(const char* text) {
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int slotOfOption(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The status of a hypervisor call; its error number goes to errno.
uint32_t hvCall(uint32_t call, Platform::HvArg* args, size_t n) {
  Platform::HvResult r = Platform::hypervisorCall(call, args, n);
  if (r.error != 0) errno = r.error;
  return r.status;
}

// Create (agent set) or destroy (agent empty) on 0x43e; the configuration
// travels as the buffer its 8-byte call block describes.
uint32_t createOrDestroy(const FilterTarget& t, const uint8_t* config, uint32_t length) {
  Platform::HvArg args[] = {Platform::HvArg::val(static_cast<uint32_t>(t.worldId)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.vnicIndex)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.filterIndex)),
                            Platform::HvArg::in(config, length)};
  return hvCall(kCallCreateOrDestroy, args, 4);
}

uint32_t activateOrDeactivate(const FilterTarget& t) {
  Platform::HvArg args[] = {Platform::HvArg::val(static_cast<uint32_t>(t.worldId)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.vnicIndex)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.filterIndex))};
  return hvCall(kCallActivateOrDeactivate, args, 3);
}

int deleteFilter(const FilterTarget& t, const uint8_t* config, uint32_t length) {
  uint32_t st = createOrDestroy(t, config, length);
  if (st != 0) {
    std::fprintf(stderr, "ERROR: failed to delete filter: %d\n", static_cast<int>(st));
    return 1;
  }
  st = activateOrDeactivate(t);
  if (st != 0) {
    std::fprintf(stderr, "ERROR: failed to deactivate filter: %d\n", static_cast<int>(st));
    return 1;
  }
  return 0;
}

// Reads the cartel id of virtual machine `vmId`; 0 or 1 after its message.
int readCartelId(uint32_t vmId, int32_t* cartelId) {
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
  KiqParam_Destroy(params);
  if (st != KIQ_OK) {
    std::fprintf(stderr, "ERROR: failed to get vm cartel id\n");
    return 1;
  }
  *cartelId = static_cast<int32_t>(ByteOrder::LE::get32(cartel, 0));
  return 0;
}

int createFilters(const FilterTarget& t, const char* agent, uint8_t* config, uint32_t length) {
  char kernelDate[kBuildDateSize] = {};
  const char* libraryDate = nullptr;
  if (Kiq_CheckVersion(kernelDate, sizeof kernelDate, &libraryDate) != KIQ_OK) {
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
    if (rc != 0 || cartelId != t.worldId) continue;

    ByteOrder::LE::putText(config, kAgentOffset, kAgentWidth, agent, kAgentWidth - 1);
    uint32_t st = createOrDestroy(t, config, length);
    if (st != 0) {
      std::fprintf(stderr, "ERROR: failed to create filter: %d\n", static_cast<int>(st));
      rc = 1;
      break;
    }
    st = activateOrDeactivate(t);
    if (st != 0) {
      std::fprintf(stderr, "ERROR: failed to activate filter: %d\n", static_cast<int>(st));
      rc = 1;
    }
  }
  KiqParam_Destroy(vms);
  return rc;
}

int addOrDeleteFilter(int argc, char** argv, Mode mode) {
  char agent[kAgentBufferSize] = {};
  uint8_t* config = static_cast<uint8_t*>(std::calloc(1, kConfigSize));
  if (config == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for filter config\n");
    return 1;
  }
  struct Freer {
    uint8_t* p;
    ~Freer() { std::free(p); }
  } freer{config};

  const CommandUsage usage(kAddOrDeleteFilterUsage, argv);
  FilterTarget target;
  bool haveWorld = false, haveVnic = false, haveFilter = false, haveAgent = false;
  int paramCount = 0;
  ResetOptionParsing();
  int c;
  while ((c = getopt(argc, argv, "hw:v:f:a:o:0:1:2:3:4:5:6:7:8:9:A:B:C:D:E:F:")) != -1) {
    const int slot = slotOfOption(c);
    if (slot >= 0) {
      ++paramCount;
      const size_t at = kSlotsOffset + kSlotSize * static_cast<size_t>(slot);
      ByteOrder::LE::put32(config, at, static_cast<uint32_t>(slot));
      ByteOrder::LE::putText(config, at + 4, kSlotTextWidth, optarg, kSlotTextWidth - 1);
      continue;
    }
    switch (c) {
      case 'h':
        usage.print();
        return 0;
      case 'w':
        target.worldId = decimalOption(optarg);
        haveWorld = true;
        break;
      case 'v':
        target.vnicIndex = decimalOption(optarg);
        haveVnic = true;
        break;
      case 'f':
        target.filterIndex = decimalOption(optarg);
        haveFilter = true;
        break;
      case 'a':
        if (std::strlen(optarg) > kAgentBufferSize - 1) {
          std::fprintf(stderr, "ERROR: invalid agent name %s", optarg);
          return 1;
        }
        std::strcpy(agent, optarg);
        haveAgent = true;
        break;
      case 'o': {
        const auto policy = static_cast<uint32_t>(decimalOption(optarg));
        ByteOrder::LE::put32(config, kPolicyOffset, policy);
        if (policy > 1) {
          usage.print();
          return 1;
        }
        break;
      }
      default:
        usage.print();
        return 1;
    }
  }

  // The configuration has 16 slots: more parameter options cannot be sent.
  if (paramCount > kMaxParams) {
    std::fprintf(stderr, "ERROR: too many filter parameters: %d, at most %d\n", paramCount,
                 kMaxParams);
    return 1;
  }
  for (int n = 0; n < paramCount; ++n) {
    if (ByteOrder::LE::get8(config, kSlotsOffset + kSlotSize * static_cast<size_t>(n) + 4) == 0) {
      std::fprintf(stderr, "ERROR: missing param %d\n", n);
      return 1;
    }
  }
  ByteOrder::LE::put32(config, kParamCountOffset, static_cast<uint32_t>(paramCount));
  const auto length = static_cast<uint32_t>(kSlotsOffset + kSlotSize * paramCount);

  if (!haveVnic || !haveWorld || !haveAgent || !haveFilter) {
    usage.print();
    return 1;
  }
  if (mode == Mode::Delete) return deleteFilter(target, config, length);
  return createFilters(target, agent, config, length);
}

}  // namespace

int AddFilter(int argc, char** argv) {
  return addOrDeleteFilter(argc, argv, Mode::Create);
}

int DeleteFilter(int argc, char** argv) {
  return addOrDeleteFilter(argc, argv, Mode::Delete);
}

}  // namespace Qrelioctl
