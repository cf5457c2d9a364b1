// getdiscoveredips, setipdiscovery, cleardiscoveredips: the IP addresses a
// filter has learnt by snooping, and how it learns them (requests 30, 31, 33).
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "DeviceAccess.h"
#include "FilterOption.h"
#include "Options.h"
#include "Printers.h"
#include "Requests.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

namespace DiscoveryRequest {
// Byte offsets in the packed request block. The operation is one byte at 100, so the words after
// it start at odd offsets (101, 105, 109) and are read and written through ByteOrder, not through
// a cast pointer.
constexpr size_t kFilter = 0, kOperation = 100, kFirstCount = 101, kSecondCount = 105,
                 kFeatures = 109, kBufferLength = 137, kBuffer = 141;
constexpr uint8_t kGetEntries = 2, kGetEntriesWithStats = 3, kCountEntries = 4, kConfigure = 5,
                  kClear = 33;
// Bits of the word at kFeatures, combined with OR: -d and -a together give 3.
constexpr uint32_t kDhcpSnooping = 1, kArpSnooping = 2;
}  // namespace DiscoveryRequest

namespace DiscoveredIp {
// Byte offsets in one returned entry: VLAN in bytes 0-1, MAC in 2-7, the family flag in 8, sixteen
// bytes for the address from 9, and the source code in 25.
constexpr size_t kVlan = 0, kMac = 2, kIsIpv4 = 8, kAddress = 9, kSource = 25;
}  // namespace DiscoveredIp

const char kGetUsage[] =
    "Get discovered IPs of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

const char kSetUsage[] =
    "Set IP discovery related configuration of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -d : enable DHCP based discovery\n"
    "    -a : enable ARP based discovery\n"
    "    -h          : this help message\n";

const char kClearUsage[] =
    "Clear discovered IPs of a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

// The number of entries the two counts of the block give; false (after
// the message) when it, or the room for it, does not fit a length word.
bool EntryCount(const uint8_t* block, uint32_t* count) {
  using namespace DiscoveryRequest;
  // Widened to 64 bits before adding: counts of 0xffffffff and 1 would wrap to 0 in 32 bits and
  // pass for an empty list.
  const uint64_t sum = static_cast<uint64_t>(ByteOrder::LE::get32(block, kFirstCount)) +
                       ByteOrder::LE::get32(block, kSecondCount);
  // Tests the size in bytes, not just the count, so both the narrowing below and the 32-bit buffer
  // length that ListDiscoveredIps computes are exact.
  if (sum * kDiscoveredIpSize > UINT32_MAX) {
    std::fprintf(stderr, "ERROR: invalid IP entry count: %llu\n",
                 static_cast<unsigned long long>(sum));
    return false;
  }
  *count = static_cast<uint32_t>(sum);
  return true;
}

// The source codes are split by family: 1 and 2 have a name only for IPv4, 3 and 4 only for IPv6.
// An IPv4 entry with source 3 therefore prints as unknown.
const char* SourceText(const uint8_t* entry) {
  using namespace DiscoveredIp;
  const uint8_t source = entry[kSource];
  if (entry[kIsIpv4] != 0) {
    if (source == 1) return "(DHCP snooping)";
    if (source == 2) return "(ARP snooping)";
  } else {
    if (source == 3) return "(DHCP snooping)";
    if (source == 4) return "(ND snooping)";
  }
  return "(Unknown source)";
}

void PrintDiscoveredIp(int position, const uint8_t* entry) {
  using namespace DiscoveredIp;
  char address[INET6_ADDRSTRLEN] = "";
  // For IPv4 only the first four bytes of the address field are read. The text buffer has the IPv6
  // size, which is enough for either family.
  inet_ntop(entry[kIsIpv4] != 0 ? AF_INET : AF_INET6, entry + kAddress, address, sizeof address);
  const uint8_t* mac = entry + kMac;
  std::printf("\t[%d] vlan = %u  mac = %02x:%02x:%02x:%02x:%02x:%02x  IP = %s %s\n", position,
              ByteOrder::LE::get16(entry, kVlan), mac[0], mac[1], mac[2], mac[3], mac[4], mac[5],
              address, SourceText(entry));
}

// Fetches and prints the entries, the device open; the exit status.
int ListDiscoveredIps(int fd, const char* filter, bool withStats) {
  using namespace DiscoveryRequest;
  uint8_t block[kIpDiscoveryBlockSize] = {};
  // The length limit is one less than the field, leaving room for a terminating zero.
  ByteOrder::LE::putText(block, kFilter, kFilterNameWidth, filter, kFilterNameWidth - 1);
  // First of two passes: ask only for the counts, so that the entry buffer can be sized. The reply
  // comes back in the same block.
  block[kOperation] = kCountEntries;
  SendRequest(fd, kReqGetDiscoveredIps, block, kIpDiscoveryBlockSize);
  uint32_t room = 0;
  if (!EntryCount(block, &room)) return 1;
  if (room == 0) {
    // Statistics come from the block itself, so they can be printed even when there are no entries
    // to fetch.
    if (withStats) PrintIpDiscoveryStats(block);
    std::printf("Entries found for %s: %d\n", filter, 0);
    return 0;
  }
  ZeroedBuffer entries = AllocateZeroed(static_cast<size_t>(room) * kDiscoveredIpSize);
  if (!entries) {
    std::fprintf(stderr, "ERROR: no memory for getting %d IP entries\n", static_cast<int>(room));
    return 1;
  }
  // Second pass: the block is reused with its filter name in place, and only the operation, buffer
  // length and buffer address are set again.
  block[kOperation] = withStats ? kGetEntriesWithStats : kGetEntries;
  // The product fits 32 bits because EntryCount has already refused any larger total.
  ByteOrder::LE::put32(block, kBufferLength, room * static_cast<uint32_t>(kDiscoveredIpSize));
  ByteOrder::LE::putPtr(block, kBuffer, entries.get());
  SendRequest(fd, kReqGetDiscoveredIps, block, kIpDiscoveryBlockSize);
  if (withStats) PrintIpDiscoveryStats(block);
  uint32_t found = 0;
  // The counts are read again because the filter may have learnt or dropped addresses between the
  // two requests.
  if (!EntryCount(block, &found)) return 1;
  std::printf("Entries found for %s: %d\n", filter, static_cast<int>(found));
  // Bounded by both counts, since the buffer holds only `room` entries. With room 4 and found 6,
  // the heading says 6 and four entries are printed.
  for (uint32_t k = 0; k < found && k < room; ++k)
    PrintDiscoveredIp(static_cast<int>(k + 1), entries.get() + k * kDiscoveredIpSize);
  return 0;
}

// setipdiscovery and cleardiscoveredips: -h prints the usage and succeeds;
// an option they do not take prints it and fails, sending nothing.
int SendDiscoveryChange(const Command& row, int argc, char** argv, FirewallRequest request,
                        uint8_t operation) {
  using namespace DiscoveryRequest;
  FilterOption filter;
  uint32_t features = 0;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    // Only setipdiscovery has d and a in its option string, so for cleardiscoveredips the features
    // word stays 0.
    if (option == 'd') features |= kDhcpSnooping;
    if (option == 'a') features |= kArpSnooping;
    if (option != 'f') return OptionVerdict::Taken;
    return filter.take(value);
  });
  if (status) return *status;
  // Checked after the whole option loop, so -f may stand anywhere among the options.
  if (!filter.given()) {
    std::fprintf(stderr, "ERROR: filter is missing.\n");
    return options.refuse();
  }
  uint8_t block[kIpDiscoveryBlockSize] = {};
  ByteOrder::LE::putText(block, kFilter, kFilterNameWidth, filter.name(), kFilterNameWidth - 1);
  block[kOperation] = operation;
  // The word states the full choice rather than a change to it: setipdiscovery with neither -d nor
  // -a sends 0, and with -a alone sends 2.
  ByteOrder::LE::put32(block, kFeatures, features);
  SendOnlyRequest(request, block, kIpDiscoveryBlockSize);
  return 0;
}

int GetDiscoveredIps(const Command& row, int argc, char** argv) {
  FilterOption filter;
  bool withStats = false;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    if (option == 's') {
      withStats = true;
      return OptionVerdict::Taken;
    }
    return filter.take(value);
  });
  if (status) return *status;
  if (!filter.given()) {
    std::fprintf(stderr, "ERROR: filter is missing.\n");
    return options.refuse();
  }
  // Opened only once the options are accepted. ListDiscoveredIps returns its status on failure
  // instead of exiting, so its error returns also reach CloseDevice.
  const int fd = OpenDevice(kFirewallDevice);
  const int result = ListDiscoveredIps(fd, filter.name(), withStats);
  CloseDevice(fd);
  return result;
}

int SetIpDiscovery(const Command& row, int argc, char** argv) {
  return SendDiscoveryChange(row, argc, argv, kReqSetIpDiscovery, DiscoveryRequest::kConfigure);
}

int ClearDiscoveredIps(const Command& row, int argc, char** argv) {
  return SendDiscoveryChange(row, argc, argv, kReqClearDiscoveredIps, DiscoveryRequest::kClear);
}

}  // namespace

constinit const Command kGetDiscoveredIpsRow = {
    .name = "getdiscoveredips",
    .help = "get the discovered VM IPs",
    .usage = kGetUsage,
    .optstring = "hf:s",
    .kind = GetDiscoveredIps,
};
constinit const Command kSetIpDiscoveryRow = {
    .name = "setipdiscovery",
    .help = "set the IP discovery configuration",
    .usage = kSetUsage,
    .optstring = "hf:da",
    .kind = SetIpDiscovery,
};
constinit const Command kClearDiscoveredIpsRow = {
    .name = "cleardiscoveredips",
    .help = "clear the discovered VM IPs",
    .usage = kClearUsage,
    .optstring = "hf:",
    .kind = ClearDiscoveredIps,
};

}  // namespace Qrelioctl
