// setattr: attaches attributes to one connection of a filter.
#include <arpa/inet.h>
#include <getopt.h>
#include <netdb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Commands.h"
#include "LibraryCommand.h"
#include "NumberOption.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWConnections.h"

namespace Qrelioctl {

namespace {

const char kSetAttrUsage[] =
    "Set connection attribute setting for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -t <intval>  : integer Attribute\n"
    "    -o <string>  : String Attribute\n"
    "    -i <IN, OUT>  : direction\n"
    "    -S <IP Address>  : Source Addr\n"
    "    -D <IP Address>  : Destination Addr\n"
    "    -s <0-65535>  : Source Port \n"
    "    -d <0-65535>  : Dest Port \n"
    "    -p <TCP,UDP>  : protocol  \n"
    "    -h          : this help message\n";

// Each long name maps to its short letter, so both forms reach the same case in takeOption. The
// all-zero entry ends the table for getopt.
const option kSetAttrLong[] = {{"help", no_argument, nullptr, 'h'},
                               {"verbose", optional_argument, nullptr, 'v'},
                               {"filter", required_argument, nullptr, 'f'},
                               {"intval", required_argument, nullptr, 't'},
                               {"direction", required_argument, nullptr, 'i'},
                               {"srcip", required_argument, nullptr, 'S'},
                               {"dstip", required_argument, nullptr, 'D'},
                               {"sport", required_argument, nullptr, 's'},
                               {"dport", required_argument, nullptr, 'd'},
                               {"stringval", required_argument, nullptr, 'o'},
                               {"proto", required_argument, nullptr, 'p'},
                               {nullptr, 0, nullptr, 0}};

// Connection record offsets.
constexpr size_t kSourceAt = 0;
// Each address has 16 bytes. An IPv4 address fills the first 4 and leaves the other 12 zero, as
// SetAttr starts from a zeroed record.
constexpr size_t kDestinationAt = 16;
constexpr size_t kSourcePortAt = 32;
constexpr size_t kDestinationPortAt = 34;
// Bit 0 is the IPv6 flag and the direction starts at bit 1.
constexpr size_t kFlagsAt = 36;
constexpr size_t kProtocolAt = 39;

constexpr uint8_t kIPv6Flag = 0x01;
constexpr uint32_t kDirectionIn = 1;
constexpr uint32_t kDirectionOut = 2;

// The number and both texts are added under this one id; the operation below goes with the number
// alone.
constexpr uint32_t kAttributeId = 4;
constexpr int kAttributeOp = 1;
// Every request has always carried this text attribute; the peers expect it.
constexpr char kFixedText[] = "STRING2";

// What the options asked for. Direction, protocol and ports have defaults (IN, TCP, 0), while the
// addresses have none and are therefore tracked by flags. The two optionals tell an attribute not
// given from a zero or an empty text.
struct Request {
  std::string source, destination;
  bool hasSource = false, hasDestination = false;
  uint16_t sourcePort = 0, destinationPort = 0;
  uint32_t direction = kDirectionIn;
  uint8_t protocol = IPPROTO_TCP;
  std::optional<uint32_t> number;
  std::optional<std::string> text;
};

// Writes the port only on success, so a refused value leaves the default in place. The caller
// supplies the message, as both port options share this function.
OptionVerdict takePort(const char* value, uint16_t* port, const char* invalid) {
  long long v = 0;
  if (!ParseInteger(value, 10, 0, 65535, &v)) {
    std::fprintf(stderr, "%s", invalid);
    return OptionVerdict::Refused;
  }
  *port = static_cast<uint16_t>(v);
  return OptionVerdict::Taken;
}

// Looks the name up in the system's protocol database, so the accepted spellings are the ones
// listed there.
OptionVerdict takeProtocol(const char* value, uint8_t* protocol) {
  const protoent* entry = getprotobyname(value);
  if (entry == nullptr) {
    std::fprintf(stderr, "ERROR: Invalid Protocol Name Specified\n");
    return OptionVerdict::Refused;
  }
  // A known protocol can still be refused: "icmp" is found by the lookup but is neither TCP nor
  // UDP. The check also guarantees that the number fits the single byte it is stored in.
  if (entry->p_proto != IPPROTO_TCP && entry->p_proto != IPPROTO_UDP) {
    std::fprintf(stderr, "ERROR: Invalid Protocol Specified\n");
    return OptionVerdict::Refused;
  }
  *protocol = static_cast<uint8_t>(entry->p_proto);
  return OptionVerdict::Taken;
}

// The number is sent as its low 32 bits; a negative one as its 32-bit form,
// as it always has been.  Anything that is not a number is refused.
OptionVerdict takeNumber(const char* value, std::optional<uint32_t>* number) {
  long long v = 0;
  // The limits let through what 32 bits can hold, signed or unsigned: -1 is sent as 4294967295,
  // and 4294967296 is refused.
  if (!ParseInteger(value, 10, INT32_MIN, UINT32_MAX, &v)) return OptionVerdict::Refused;
  *number = static_cast<uint32_t>(v);
  return OptionVerdict::Taken;
}

// Handles the options that LibraryCommand did not take. Addresses are stored as text, since their
// family depends on both of them and is settled in fillConnection.
OptionVerdict takeOption(Request& r, int option, const char* value) {
  switch (option) {
    case 'S':
      r.source = value;
      r.hasSource = true;
      return OptionVerdict::Taken;
    case 'D':
      r.destination = value;
      r.hasDestination = true;
      return OptionVerdict::Taken;
    case 's':
      return takePort(value, &r.sourcePort, "ERROR: Invalid Sport Specified\n");
    case 'd':
      return takePort(value, &r.destinationPort, "ERROR: Invalid Dport Specified\n");
    case 'i':
      // The match is exact and in capitals; "in" is refused.
      if (std::strcmp(value, "IN") == 0) {
        r.direction = kDirectionIn;
      } else if (std::strcmp(value, "OUT") == 0) {
        r.direction = kDirectionOut;
      } else {
        std::fprintf(stderr, "ERROR: Invalid Dir Specified\n");
        return OptionVerdict::Refused;
      }
      return OptionVerdict::Taken;
    case 'p':
      return takeProtocol(value, &r.protocol);
    case 't':
      return takeNumber(value, &r.number);
    case 'o':
      // An empty text still counts as given and is sent as an attribute of length 0.
      r.text = value;
      return OptionVerdict::Taken;
  }
  return OptionVerdict::Refused;
}

// False when the two addresses are not of one family.
bool fillConnection(const Request& r, FWConnection_t* conn) {
  const bool v6 =
      r.source.find(':') != std::string::npos && r.destination.find(':') != std::string::npos;
  const int family = v6 ? AF_INET6 : AF_INET;
  // The source may already have been written when the destination fails, so the record must not be
  // used after false.
  if (inet_pton(family, r.source.c_str(), conn->raw + kSourceAt) != 1 ||
      inet_pton(family, r.destination.c_str(), conn->raw + kDestinationAt) != 1)
    return false;
  // Ports go out in network byte order: 443 is stored as 0x01 0xBB.
  ByteOrder::BE::put16(conn->raw, kSourcePortAt, r.sourcePort);
  ByteOrder::BE::put16(conn->raw, kDestinationPortAt, r.destinationPort);
  // OUT over IPv6 gives 2 << 1 | 1 = 5; IN over IPv4 gives 1 << 1 = 2.
  conn->raw[kFlagsAt] = static_cast<uint8_t>((v6 ? kIPv6Flag : 0) | (r.direction << 1));
  conn->raw[kProtocolAt] = r.protocol;
  return true;
}

// The text's length as the call takes it: one too long for 16 bits stays too
// long, never wrapping to a short one.
uint16_t textLength(const std::string& text) {
  // A text of 70000 bytes gives 65535; a bare cast would give 4464 and pass for a short text.
  return static_cast<uint16_t>(std::min<size_t>(text.size(), UINT16_MAX));
}

// Builds, fills and sends one attribute request; the handle is released here
// only when it was made.
int sendAttributes(LibraryCommand& command, const Request& r, const FWConnection_t& conn) {
  const char* filter = command.filterName();
  void* handle = nullptr;
  const FWStatus_t created =
      FW_CreateConnectionAttr(command.lib(), command.port(), 0, &conn, &handle);
  // No handle exists on this path, so it returns without the release at the end.
  if (created != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to CreateConnectioAttr for filter %s. rc %d\n", filter,
                 static_cast<int>(created));
    return 1;
  }
  // Each step runs only if the ones before it succeeded, in the order number, fixed text, user
  // text. An attribute that was not given counts as added, so the request may carry the fixed text
  // alone.
  int result = 0;
  bool added =
      !r.number || FW_AddAttrUINT64(handle, kAttributeId, kAttributeOp, *r.number) == FW_STATUS_OK;
  // The size without the terminating zero, 7 bytes here.
  added = added &&
          FW_AddAttrSTR(handle, kAttributeId, kFixedText, sizeof kFixedText - 1) == FW_STATUS_OK;
  added = added && (!r.text || FW_AddAttrSTR(handle, kAttributeId, r.text->c_str(),
                                             textLength(*r.text)) == FW_STATUS_OK);
  // A partly filled request is never sent, but its handle still goes through the release below.
  if (!added) {
    std::fprintf(stderr, "ERROR: Failed to AddConnAttr for filter %s.\n", filter);
    result = 1;
  } else {
    uint32_t word = 0;
    if (FW_SetConnectionAttr(command.lib(), command.port(), nullptr, handle, &word) !=
        FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: Failed to set attr for filter %s.\n", filter);
      result = 1;
    }
  }
  // Reached whether or not the request was sent. A failed release is reported but leaves the
  // result alone, because the attributes may already be set.
  if (FW_ReleaseConnectionAttr(handle) != FW_STATUS_OK)
    std::fprintf(stderr, "ERROR: Failed to release attr for filter %s.\n", filter);
  return result;
}

int SetAttr(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  Request request;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    // The shared options get the first look; a letter LibraryCommand does not know comes back
    // without a verdict and goes to takeOption.
    if (auto verdict = command.take(option, value)) return *verdict;
    return takeOption(request, option, value);
  });
  if (early) return *early;
  // Checks only that both addresses were given; whether they are valid shows later, in
  // fillConnection.
  if (!request.hasSource || !request.hasDestination) {
    std::fprintf(stderr, "ERROR: SRC or DST Addr is missing\n");
    return options.refuse();
  }
  if (auto missing = command.requireFilter(options, kFilterMissingNoPeriod)) return *missing;
  command.announceVerbose();
  if (command.verboseLevel() != 0)
    std::printf("portsift vm uuid: %s\n", command.port()->id().c_str());
  if (!command.openLibrary()) return 1;
  // Must be zeroed, since fillConnection writes neither the tail of an IPv4 address nor the bytes
  // between flags and protocol.
  FWConnection_t conn{};
  if (!fillConnection(request, &conn)) {
    std::fprintf(stderr, "ERROR: Invalid SRC/DST Address\n");
    return options.refuse();
  }
  return sendAttributes(command, request, conn);
}

}  // namespace

// The double colon makes the value of -v optional, matching optional_argument in the long table;
// getopt takes such a value only when attached, as in -v2.
constinit const Command kSetAttrRow = {
    .name = "setattr",
    .help = "attr settings",
    .usage = kSetAttrUsage,
    .optstring = "hv::f:t:S:D:s:d:p:i:o:",
    .longOptions = kSetAttrLong,
    .kind = SetAttr,
};

}  // namespace Qrelioctl
