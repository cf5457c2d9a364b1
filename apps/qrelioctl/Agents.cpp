// createagent, destroyagent: filter agents of the firewall module.
#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "DeviceAccess.h"
#include "Options.h"
#include "ServiceRecords.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

constexpr size_t kAgentBlockSize = 100;
constexpr size_t kMaxAgent = 99;

const char kCreateAgentUsage[] =
    "Create an agent.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name\n"
    "    -h          : this help message\n";

const char kDestroyAgentUsage[] =
    "Destroy an agent.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name\n"
    "    -h          : this help message\n";

enum class AgentMode { Create, Destroy };

int CreateOrDestroyAgent(int argc, char** argv, AgentMode mode) {
  const CommandUsage usage(mode == AgentMode::Create ? kCreateAgentUsage : kDestroyAgentUsage,
                           argv);
  uint8_t block[kAgentBlockSize] = {};
  bool haveAgent = false;
  ResetOptionParsing();
  int c;
  while ((c = getopt(argc, argv, "ha:")) != -1) {
    switch (c) {
      case 'h':
        usage.print();
        return 0;
      case 'a':
        if (!AcceptAgentName(optarg, kMaxAgent)) return 1;
        ByteOrder::LE::putText(block, 0, kAgentBlockSize, optarg, kMaxAgent);
        haveAgent = true;
        break;
      default:
        usage.print();
        return 1;
    }
  }
  if (!haveAgent) {
    usage.print();
    return 1;
  }
  const unsigned request = mode == AgentMode::Create ? kReqCreateAgent : kReqDestroyAgent;
  int fd = OpenDevice(kFirewallDevice);
  FWIoctlHeader_t header(request, kAgentBlockSize, block);
  SendIoctl(fd, request, &header);
  CloseDevice(fd);
  return 0;
}

}  // namespace

int CreateAgent(int argc, char** argv) {
  return CreateOrDestroyAgent(argc, argv, AgentMode::Create);
}

int DestroyAgent(int argc, char** argv) {
  return CreateOrDestroyAgent(argc, argv, AgentMode::Destroy);
}

}  // namespace Qrelioctl
