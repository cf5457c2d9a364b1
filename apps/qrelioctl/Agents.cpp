// createagent, destroyagent: filter agents of the firewall module.
#include "Commands.h"
#include "DeviceAccess.h"
#include "Options.h"
#include "Requests.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

// One byte less than the block, which leaves room for the NUL after the longest name.
constexpr size_t kMaxAgent = kAgentBlockSize - 1;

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

// Serves both commands: their rows carry the same function and differ in the request code, which
// arrives here as the last argument.
int CreateOrDestroyAgent(const Command& row, int argc, char** argv, FirewallRequest request) {
  OptionLoop options(row, argc, argv);
  // Zeroed because the whole block is sent, not just the length of the name.
  uint8_t block[kAgentBlockSize] = {};
  bool haveAgent = false;
  // The letter is ignored because -a is the only option that reaches this callback. A second one
  // in the option string would need a switch here.
  const auto status = options.run([&](int /*'a'*/, const char* value) {
    if (!AcceptText(value, kMaxAgent, kInvalidAgentName)) return OptionVerdict::Failed;
    ByteOrder::LE::putText(block, 0, kAgentBlockSize, value, kMaxAgent);
    haveAgent = true;
    return OptionVerdict::Taken;
  });
  if (status) return *status;
  // The block alone does not tell whether -a was given, so a flag does.
  if (!haveAgent) return options.refuse();

  SendOnlyRequest(request, block, kAgentBlockSize);
  return 0;
}

}  // namespace

constinit const Command kCreateAgentRow = {
    .name = "createagent",
    .help = "create an agent",
    .usage = kCreateAgentUsage,
    .optstring = "ha:",
    .kind = RequestCommand{.run = CreateOrDestroyAgent, .request = kReqCreateAgent},
};
constinit const Command kDestroyAgentRow = {
    .name = "destroyagent",
    .help = "destroy an agent",
    .usage = kDestroyAgentUsage,
    .optstring = "ha:",
    .kind = RequestCommand{.run = CreateOrDestroyAgent, .request = kReqDestroyAgent},
};

}  // namespace Qrelioctl
