// Splitting address ranges into aligned networks, and address tests.
//
// The walks use arithmetic one size wider than the addresses, so a range that
// ends at the top of the address space ends the walk instead of wrapping.
#include "support/QrelFWRange.h"

#include <arpa/inet.h>

#include <cstring>

#include "support/QrelFWLog.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

namespace {

// The largest aligned block that starts at s and ends no later than e, as a
// prefix length within `bits`; Wide holds 2^bits.
template <typename Wide>
unsigned largestBlock(Wide s, Wide e, unsigned bits) {
  // Doubles the block while s stays aligned to it and its last address stays within e. For s = 4,
  // e = 9 and 32 bits, sizes 2 and 4 fit but 8 does not divide 4, so the prefix is 30. From s = 8
  // only size 2 fits, as 4 would reach 11, so the prefix is 31.
  unsigned prefix = bits;
  Wide size = 1;
  while (prefix > 0) {
    Wide wider = size << 1;
    if (s % wider != 0 || s + wider - 1 > e) break;
    size = wider;
    --prefix;
  }
  return prefix;
}

}  // namespace

bool ipv4range2cidr(in_addr start, in_addr end, void* context, ipv4range2cidr_callback callback) {
  // Host order makes the addresses plain numbers to compare and add. A start above the end skips
  // the loop and gives true without a callback.
  uint64_t s = ntohl(start.s_addr);
  const uint64_t e = ntohl(end.s_addr);
  while (s <= e) {
    unsigned prefix = largestBlock<uint64_t>(s, e, 32);
    in_addr network;
    network.s_addr = htonl(static_cast<uint32_t>(s));
    // A null callback lets the walk run without reporting. A false answer stops it at once; blocks
    // already reported are not taken back.
    if (callback && !callback(context, network, prefix)) return false;
    s += uint64_t{1} << (32 - prefix);
  }
  return true;
}

bool ipv6range2cidr(in6_addr start, in6_addr end, void* context, ipv6range2cidr_callback callback) {
  // Only the lower 64 bits are walked, so the upper 8 bytes must be the same for every block.
  if (std::memcmp(start.s6_addr, end.s6_addr, 8) != 0) return false;
  uint64_t lowStart, lowEnd;
  std::memcpy(&lowStart, start.s6_addr + 8, 8);
  std::memcpy(&lowEnd, end.s6_addr + 8, 8);
  unsigned __int128 s = ntoh64(lowStart);
  const unsigned __int128 e = ntoh64(lowEnd);
  while (s <= e) {
    unsigned prefix = largestBlock<unsigned __int128>(s, e, 64);
    // Brings along the shared upper half; only the lower 8 bytes are overwritten.
    in6_addr network = start;
    uint64_t low = hton64(static_cast<uint64_t>(s));
    std::memcpy(network.s6_addr + 8, &low, 8);
    // largestBlock counted within the lower half, so the fixed 64 bits are added: a full lower
    // half has prefix 0 there and is reported as /64.
    if (callback && !callback(context, network, 64 + prefix)) return false;
    // A prefix of 0 shifts by 64, which a 64-bit type could not do.
    s += static_cast<unsigned __int128>(1) << (64 - prefix);
  }
  return true;
}

bool ipv4cidr_callback(void* context, in_addr network, unsigned prefix) {
  FWAddress_t record{};
  std::memcpy(record.payload(), &network.s_addr, 4);
  char text[INET_ADDRSTRLEN];
  // The text is filled in only at this level, so each use of it below is under the same test.
  bool detail = LogLevel(FW_LOG_UTIL) > 1;
  if (detail) inet_ntop(AF_INET, &network, text, sizeof text);
  // A block of one address is recorded as a plain address, with no prefix byte set.
  if (prefix == 32) {
    record.setType(FW_ADDR_IPV4);
    if (detail)
      Log(LOG_DEBUG, "[DEBUG(%s)]       found ipv4 address %s in ip range\n", LogName(FW_LOG_UTIL),
          text);
  } else {
    record.setType(FW_ADDR_IPV4_CIDR);
    record.raw[FWAddress_t::kIPv4PrefixOffset] = static_cast<uint8_t>(prefix);
    if (detail)
      Log(LOG_DEBUG, "[DEBUG(%s)]       found ipv4 cidr %s/%d in ip range\n", LogName(FW_LOG_UTIL),
          text, static_cast<int>(prefix));
  }
  // With a null context the block is at most logged. The result of insert is ignored and the
  // callback gives true, so the walk goes on.
  if (context) static_cast<FWAddressSet_t*>(context)->insert(record);
  return true;
}

bool ipv6cidr_callback(void* context, in6_addr network, unsigned prefix) {
  FWAddress_t record{};
  std::memcpy(record.payload(), network.s6_addr, 16);
  char text[INET6_ADDRSTRLEN];
  bool detail = LogLevel(FW_LOG_UTIL) > 1;
  if (detail) inet_ntop(AF_INET6, &network, text, sizeof text);
  // Reached when the range walk's lower-half prefix is 64, a single address.
  if (prefix == 128) {
    record.setType(FW_ADDR_IPV6);
    if (detail)
      Log(LOG_DEBUG, "[DEBUG(%s)]       found ipv6 address %s in ip range\n", LogName(FW_LOG_UTIL),
          text);
  } else {
    record.setType(FW_ADDR_IPV6_CIDR);
    record.raw[FWAddress_t::kIPv6PrefixOffset] = static_cast<uint8_t>(prefix);
    if (detail)
      Log(LOG_DEBUG, "[DEBUG(%s)]       found ipv6 cidr %s/%d in ip range\n", LogName(FW_LOG_UTIL),
          text, static_cast<int>(prefix));
  }
  if (context) static_cast<FWAddressSet_t*>(context)->insert(record);
  return true;
}

bool IsBroadcastAddress(const FWAddress_t* address) {
  if (address == nullptr) return false;
  static const uint8_t kAllOnes[4] = {0xff, 0xff, 0xff, 0xff};
  // Compares four bytes whatever the type; the result is used only for the two IPv4 types.
  bool allOnes = std::memcmp(address->payload(), kAllOnes, 4) == 0;
  switch (address->type()) {
    case FW_ADDR_IPV4:
      return allOnes;
    case FW_ADDR_IPV4_CIDR:
      return allOnes && address->raw[FWAddress_t::kIPv4PrefixOffset] == 32;
    default:
      return false;
  }
}

bool IsMulticastAddress(const FWAddress_t* address) {
  if (address == nullptr) return false;
  uint8_t first = address->payload()[0];
  switch (address->type()) {
    case FW_ADDR_IPV4:
      // Keeps the top four bits: 224 to 239 match, 240 does not.
      return (first & 0xf0) == 0xe0;
    case FW_ADDR_IPV4_CIDR:
      return (first & 0xf0) == 0xe0 && address->raw[FWAddress_t::kIPv4PrefixOffset] >= 4;
    case FW_ADDR_IPV6:
      return first == 0xff;
    case FW_ADDR_IPV6_CIDR:
      // The same rule for IPv6, where the first 8 bits are fixed: a /7 would reach outside
      // ff00::/8.
      return first == 0xff && address->raw[FWAddress_t::kIPv6PrefixOffset] >= 8;
    default:
      return false;
  }
}

bool IsLinkLocalAddress(const FWAddress_t* address) {
  if (address == nullptr) return false;
  const uint8_t* p = address->payload();
  static const uint8_t kLinkLocal6[8] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0};
  switch (address->type()) {
    case FW_ADDR_IPV4:
      return p[0] == 169 && p[1] == 254;
    case FW_ADDR_IPV6:
      // All of the first 64 bits must match, so fe80:0:0:1::1 gives false. Network records of
      // either family fall to the default.
      return std::memcmp(p, kLinkLocal6, 8) == 0;
    default:
      return false;
  }
}

}  // namespace QrelFirewall
