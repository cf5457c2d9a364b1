// createinstance, replaceinstance, destroyinstance: service instances of the
// firewall module, sent as one 293-byte record.
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "DeviceAccess.h"
#include "NumberOption.h"
#include "Options.h"
#include "TransportSpec.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWServiceRecords.h"

using namespace QrelFirewall::ServiceRequest;

namespace Qrelioctl {

namespace {

// Literal concatenation puts this one body behind three different first lines, so the option list
// is edited in one place. The macro is undefined once the three texts exist.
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

// Longest texts that -i and -n accept; a longer one ends the command before it reaches the record.
constexpr size_t kMaxId = 31, kMaxName = 63;
constexpr long long kMaxSlot = 15;

// Runs all three commands; the request code from the command row tells them apart. Options write
// straight into the record as they are parsed, so a repeated option overwrites its field, and the
// record is sent only after the whole command line has been accepted.
int ManageServiceInstance(const Command& row, int argc, char** argv, FirewallRequest request) {
  using namespace InstanceRecord;
  OptionLoop options(row, argc, argv);
  // Zeroed first, so a field whose option is not given goes out as zero.
  uint8_t rec[kSize] = {};
  bool haveId = false, haveTransport = false;
  const auto status = options.run([&](int option, const char* value) {
    long long number = 0;
    switch (option) {
      case 'i':
        if (!AcceptText(value, kMaxId, "ERROR: invalid instance id %s\n")) {
          return OptionVerdict::Failed;
        }
        // The length was checked just above, so the text is stored uncut.
        ByteOrder::LE::putText(rec, kId, kIdWidth, value, kMaxId);
        haveId = true;
        return OptionVerdict::Taken;
      case 'n':
        if (!AcceptText(value, kMaxName, "ERROR: invalid instance name %s\n")) {
          return OptionVerdict::Failed;
        }
        ByteOrder::LE::putText(rec, kName, kNameWidth, value, kMaxName);
        return OptionVerdict::Taken;
      case 's':
        // The range check comes before the cast below, so the slot is stored unchanged.
        if (!ParseInteger(value, 10, 0, kMaxSlot, &number)) {
          std::fprintf(stderr, "ERROR: invalid slot number, expected 0 to 15\n");
          return OptionVerdict::Failed;
        }
        ByteOrder::LE::put32(rec, kSlot, static_cast<uint32_t>(number));
        return OptionVerdict::Taken;
      case 'd':
        // Stored as given: the module decides what it accepts.
        if (!ParseInteger(value, 10, INT32_MIN, UINT32_MAX, &number)) return OptionVerdict::Refused;
        // The accepted range covers both signed and unsigned 32-bit numbers; -1 is stored as
        // 0xFFFFFFFF, the same as 4294967295.
        ByteOrder::LE::put32(rec, kDeployType, static_cast<uint32_t>(number));
        return OptionVerdict::Taken;
      case 'f':
        // This option takes no argument, so value is not looked at.
        ByteOrder::LE::put32(rec, kFlagged, 1);
        return OptionVerdict::Taken;
      case 't':
        // The parser gets the whole record, not one field, because the options of a transport
        // differ by protocol. A nonzero result ends the command.
        if (ParseTransportSpec(value, rec) != 0) return OptionVerdict::Failed;
        haveTransport = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  // A value here is the exit code of a command that is already over; without one, parsing went
  // through and the checks go on.
  if (status) return *status;
  // The id is needed by all three requests, the transport by create and replace. With -i alone,
  // destroyinstance goes ahead and createinstance is refused.
  if (!haveId || (request != kReqDestroyInstance && !haveTransport)) return options.refuse();

  SendOnlyRequest(request, rec, kSize);
  return 0;
}

}  // namespace

// The three rows share one option string and one function; the request code is what makes each a
// different command.
constinit const Command kCreateInstanceRow = {
    .name = "createinstance",
    .help = "create a service instance",
    .usage = kCreateUsage,
    .optstring = "fhi:n:d:s:t:",
    .kind = RequestCommand{.run = ManageServiceInstance, .request = kReqCreateInstance},
};
// Accepts the same options as the other two, though the id alone is enough.
constinit const Command kDestroyInstanceRow = {
    .name = "destroyinstance",
    .help = "destroy a service instance",
    .usage = kDestroyUsage,
    .optstring = "fhi:n:d:s:t:",
    .kind = RequestCommand{.run = ManageServiceInstance, .request = kReqDestroyInstance},
};
constinit const Command kReplaceInstanceRow = {
    .name = "replaceinstance",
    .help = "replace a service instance",
    .usage = kReplaceUsage,
    .optstring = "fhi:n:d:s:t:",
    .kind = RequestCommand{.run = ManageServiceInstance, .request = kReqReplaceInstance},
};

}  // namespace Qrelioctl
