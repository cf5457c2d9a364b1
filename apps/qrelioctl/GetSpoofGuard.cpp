// getspoofguard, getfwspoofguard: a filter's spoofguard entry, or its
// counters.
#include <arpa/inet.h>
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "AddrSetPrinters.h"
#include "Commands.h"
#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "qrelfw/FWAddress.h"
#include "qrelfw/FWSpoofGuard.h"

namespace Qrelioctl {

namespace {

// Parses the options, opens the filter's port and then takes one of two paths. With -s it asks for
// the counters and leaves their printing to the library. Otherwise it fetches the entry in one
// call, prints whether it is enabled, then each address and the MAC address. An address may be
// IPv4, IPv6 or the name of an address set, and a set is expanded into its members only while the
// entry is enabled.
const char kGetSpoofGuardUsage[] =
    "Get spoofguard setting of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -s          : print statistics\n"
    "    -h          : this help message\n";

// Each long name maps to its short letter, so the handler sees one form. The value of --verbose is
// optional and needs an equals sign, as in --verbose=3.
const option kGetSpoofGuardLong[] = {{"help", no_argument, nullptr, 'h'},
                                     {"verbose", optional_argument, nullptr, 'v'},
                                     {"filter", required_argument, nullptr, 'f'},
                                     {"stat", no_argument, nullptr, 's'},
                                     {nullptr, 0, nullptr, 0}};

constexpr const char* kSetPrefix = "IPSet        : ";

int printStats(LibraryCommand& command) {
  // Turned on for this path alone; the entry is printed by the code below, without it.
  ScopedLibPrinting printing;
  FWSpoofGuardStat_t stat{};
  if (FW_GetSpoofGuardStat(command.lib(), command.port(), nullptr, &stat) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to get Spoofguard stat\n");
    return 1;
  }
  return 0;
}

void printAddress(LibraryCommand& command, const FWAddress_t& address, bool enabled) {
  // INET6_ADDRSTRLEN is the longer of the two text sizes, so one buffer serves both families.
  char text[INET6_ADDRSTRLEN] = {};
  switch (address.type()) {
    case FW_ADDR_IPV4:
      inet_ntop(AF_INET, address.payload(), text, sizeof text);
      std::printf("IPv4 Address : %s\n", text);
      return;
    case FW_ADDR_IPV6:
      inet_ntop(AF_INET6, address.payload(), text, sizeof text);
      std::printf("IPv6 Address : %s\n", text);
      return;
  }
  // Anything else is a set reference whose payload names the set.
  FWAddrSetID_t id{};
  // Copies one byte less than the field holds; with the zeroed structure this leaves the name
  // terminated even when it fills the payload.
  std::memcpy(id.id, address.payload(), FWAddrSetID_t::kSize - 1);
  // For a disabled entry just the set's name is shown, with no query for its members.
  if (enabled) {
    PrintAddrSet(command.lib(), command.port(), id, kSetPrefix, false, false, 0);
  } else {
    std::printf("%s%s\n", kSetPrefix, id.id);
  }
}

int printEntry(LibraryCommand& command) {
  std::vector<FWAddress_t> addresses(kFWSpoofGuardMaxAddresses);
  uint32_t enabled = 0;
  // Goes in as the room in the array and comes back as the number of addresses.
  uint32_t count = kFWSpoofGuardMaxAddresses;
  fw_ether_t mac{};
  const FWStatus_t status = FW_CheckSpoofGuard(command.lib(), command.port(), nullptr, &enabled,
                                               addresses.data(), &count, &mac);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: unable to get Spoofguard information: %s.\n",
                 FW_GetErrorString(status));
    return 1;
  }
  std::printf(enabled != 0 ? "Spoofguard Enabled.\n" : "Spoofguard Disabled.\n");
  // Keeps the loop inside the array should the returned count exceed the room given.
  if (count > kFWSpoofGuardMaxAddresses) count = kFWSpoofGuardMaxAddresses;
  for (uint32_t i = 0; i < count; ++i) printAddress(command, addresses[i], enabled != 0);
  const uint8_t* m = mac.octet;
  std::printf("MAC Address  : %02x:%02x:%02x:%02x:%02x:%02x\n", m[0], m[1], m[2], m[3], m[4], m[5]);
  return 0;
}

int GetSpoofGuard(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  bool stats = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    // Only -s belongs to this command; the rest goes to the shared library options, and what they
    // do not know is refused.
    if (option == 's') {
      stats = true;
      return OptionVerdict::Taken;
    }
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  if (auto missing = command.requireFilter(options, kFilterMissing)) return *missing;
  if (!command.open()) return 1;
  return stats ? printStats(command) : printEntry(command);
}

}  // namespace

constinit const Command kGetSpoofGuardRow = {
    .name = "getspoofguard",
    .help = "get spoofguard setting of a filter",
    .usage = kGetSpoofGuardUsage,
    .optstring = "hv::m:f:s",
    .longOptions = kGetSpoofGuardLong,
    .kind = GetSpoofGuard,
};
// Same handler, options and usage as the row above, so both names behave alike.
constinit const Command kGetFwSpoofGuardRow = {
    .name = "getfwspoofguard",
    .help = "obsolete, use getspoofguard instead",
    .usage = kGetSpoofGuardUsage,
    .optstring = "hv::m:f:s",
    .longOptions = kGetSpoofGuardLong,
    .kind = GetSpoofGuard,
};

}  // namespace Qrelioctl
