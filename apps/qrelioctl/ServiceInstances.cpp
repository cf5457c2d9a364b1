// createinstance, replaceinstance, destroyinstance: service instances of the
// firewall module, sent as one 293-byte record.
#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "DeviceAccess.h"
#include "NumberOption.h"
#include "Options.h"
#include "ServiceRecords.h"
#include "TransportSpec.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

#define QREL_INSTANCE_USAGE_BODY                                    \
  "Usage: %s %s <options>\n"                                        \
  "    -i <string> : service instance id\n"                         \
  "    -n <string> : service name\n"                                \
  "    -d <number> : deploy type, 1 (HOKE), 2 (GUXNET3), 3 (L2),\n" \
  "                  or 4 (L3)\n"                                   \
  "    -t <string> : transport specification\n"                     \
  "       transport is '=' separated string and its first token\n"  \
  "       defines the transport protocol in number, and the rest\n" \
  "       of string defines the options for the protocol:\n"        \
  "       1: HOKE, no option\n"                                     \
  "       2: GUXNET3, no option\n"                                  \
  "       3: MACRED, 3=addrstr=dgtmac=flipdir\n"                    \
  "       4: GRE, 4=addrstr=key=flags=encapProto=gtmac=flipdir\n"   \
  "       11: NONE, no option\n"                                    \
  "    -h          : this help message\n"

const char kCreateUsage[] = "Create a service instance.\n\n" QREL_INSTANCE_USAGE_BODY;
const char kReplaceUsage[] = "Replace a service instance.\n\n" QREL_INSTANCE_USAGE_BODY;
const char kDestroyUsage[] = "Destroy a service instance.\n\n" QREL_INSTANCE_USAGE_BODY;

#undef QREL_INSTANCE_USAGE_BODY

enum InstanceMode : unsigned {
  kCreate = kReqCreateInstance,
  kReplace = kReqReplaceInstance,
  kDestroy = kReqDestroyInstance,
};

constexpr size_t kMaxId = 31, kMaxName = 63;
constexpr long long kMaxSlot = 15;

int ManageServiceInstance(int argc, char** argv, InstanceMode mode) {
  using namespace InstanceRecord;
  const CommandUsage usage(mode == kCreate    ? kCreateUsage
                           : mode == kReplace ? kReplaceUsage
                                              : kDestroyUsage,
                           argv);
  uint8_t rec[kSize] = {};
  bool haveId = false, haveTransport = false;
  long long number = 0;
  ResetOptionParsing();
  int c;
  while ((c = getopt(argc, argv, "fhi:n:d:s:t:")) != -1) {
    switch (c) {
      case 'h':
        usage.print();
        return 0;
      case 'i':
        if (std::strlen(optarg) > kMaxId) {
          std::fprintf(stderr, "ERROR: invalid instance id %s\n", optarg);
          return 1;
        }
        ByteOrder::LE::putText(rec, kId, kIdWidth, optarg, kMaxId);
        haveId = true;
        break;
      case 'n':
        if (std::strlen(optarg) > kMaxName) {
          std::fprintf(stderr, "ERROR: invalid instance name %s\n", optarg);
          return 1;
        }
        ByteOrder::LE::putText(rec, kName, kNameWidth, optarg, kMaxName);
        break;
      case 's':
        if (!ParseInteger(optarg, 10, 0, kMaxSlot, &number)) {
          std::fprintf(stderr, "ERROR: invalid slot number, expected 0 to 15\n");
          return 1;
        }
        ByteOrder::LE::put32(rec, kSlot, static_cast<uint32_t>(number));
        break;
      case 'd':
        // Stored as given: the module decides what it accepts.
        if (!ParseInteger(optarg, 10, INT32_MIN, UINT32_MAX, &number)) {
          usage.print();
          return 1;
        }
        ByteOrder::LE::put32(rec, kDeployType, static_cast<uint32_t>(number));
        break;
      case 'f':
        ByteOrder::LE::put32(rec, kFlagged, 1);
        break;
      case 't':
        if (ParseTransportSpec(optarg, rec) != 0) return 1;
        haveTransport = true;
        break;
      default:
        usage.print();
        return 1;
    }
  }
  if (!haveId || (mode != kDestroy && !haveTransport)) {
    usage.print();
    return 1;
  }
  int fd = OpenDevice(kFirewallDevice);
  FWIoctlHeader_t header(mode, kSize, rec);
  SendIoctl(fd, mode, &header);
  CloseDevice(fd);
  return 0;
}

}  // namespace

int CreateInstance(int argc, char** argv) {
  return ManageServiceInstance(argc, argv, kCreate);
}

int ReplaceInstance(int argc, char** argv) {
  return ManageServiceInstance(argc, argv, kReplace);
}

int DestroyInstance(int argc, char** argv) {
  return ManageServiceInstance(argc, argv, kDestroy);
}

}  // namespace Qrelioctl
