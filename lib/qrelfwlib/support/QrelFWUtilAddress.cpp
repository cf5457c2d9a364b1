// Address texts: single addresses, networks and ranges, address:port, MACs
// with masks, and address records rendered as text.
#include "support/QrelFWUtilAddress.h"

#include <arpa/inet.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilNumbers.h"
#include "support/UtilText.h"

namespace QrelFirewall {

namespace {

// The "C" locale's blanks, tested inline: every address of a script
// passes here.
bool isBlank(char c) {
  // The range runs from 9 to 13: tab, newline, vertical tab, form feed and carriage return.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The dotted quad ending the token, read in place in one pass (the scanner
// has matched it already, so this second reading should cost little).
int readDottedQuad(const char* p, void* out) {
  // Read into a local first, so out stays untouched when the quad or the character after it is
  // refused.
  uint8_t octets[4];
  if (!ReadIPv4Octets(p, octets)) return 0;
  if (*p != '\0' && !isBlank(*p)) return 0;
  std::memcpy(out, octets, 4);
  return 1;
}

}  // namespace

// Moves text past the fourth octet on success only, and leaves judging the next character to the
// caller. On failure octets may be partly filled.
bool ReadIPv4Octets(const char*& text, uint8_t octets[4]) {
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    if (!isDigit(*p)) return false;
    unsigned value = static_cast<unsigned>(*p++ - '0');
    // A leading zero is refused, as inet_pton does: "0" is an octet, "01" is not.
    if (value == 0 && isDigit(*p)) return false;
    for (; isDigit(*p); ++p) {
      value = value * 10 + static_cast<unsigned>(*p - '0');
      // Tested after each digit, so value never exceeds 2559 and a long run of digits cannot
      // overflow it.
      if (value > 255) return false;
    }
    octets[i] = static_cast<uint8_t>(value);
  }
  text = p;
  return true;
}

// IPv4 is read in place; other families go through a copied token and inet_pton. That call returns
// -1 for a family it does not know, so callers must compare the result with 1 rather than test for
// non-zero.
int string2inetaddr(int family, const char* text, void* out) {
  if (text == nullptr || out == nullptr) return 0;
  const char* p = text;
  while (isBlank(*p)) ++p;
  if (family == AF_INET) return readDottedQuad(p, out);
  const char* end = p;
  while (*end != '\0' && !isBlank(*end)) ++end;
  size_t length = static_cast<size_t>(end - p);
  // The longest IPv6 text (with an embedded IPv4 part) is 45 characters.
  if (length == 0 || length > 45) return 0;
  // inet_pton needs a terminated string, and the text may go on after the token; 46 holds the 45
  // characters and the terminator.
  char token[46];
  std::memcpy(token, p, length);
  token[length] = '\0';
  return inet_pton(family, token, out);
}

namespace {

// Splits "a-b" (range) or "a/b"; second is empty when there is no separator.
bool splitNet(const char* text, std::string& first, std::string& second, bool& hasSecond,
              int* isRange) {
  std::string copy(text);
  *isRange = 0;
  size_t sep = copy.find('-');
  if (sep != std::string::npos) {
    *isRange = 1;
  } else {
    sep = copy.find('/');
  }
  hasSecond = sep != std::string::npos;
  first = hasSecond ? copy.substr(0, sep) : copy;
  second = hasSecond ? copy.substr(sep + 1) : std::string();
  return true;
}

// Read as big-endian numbers, the two halves of an address compare in address order.
uint64_t upper64(const in6_addr& a) {
  return ByteOrder::BE::get64(a.s6_addr, 0);
}

uint64_t lower64(const in6_addr& a) {
  return ByteOrder::BE::get64(a.s6_addr, 8);
}

}  // namespace

// Splits the text, then reads the second part as a range end, a mask or a prefix length. address
// and isRange are written along the way, so they may be changed even when the result is false.
bool ParseIPv4Net(const char* text, in_addr* address, in_addr* maskOrEnd, int* isRange) {
  if (text == nullptr || address == nullptr || maskOrEnd == nullptr || isRange == nullptr)
    return false;
  std::string first, second;
  bool hasSecond;
  splitNet(text, first, second, hasSecond, isRange);
  if (string2inetaddr(AF_INET, first.c_str(), address) != 1) return false;
  in_addr second4{};
  if (hasSecond) {
    if (string2inetaddr(AF_INET, second.c_str(), &second4) != 1) {
      if (*isRange) return false;
      int prefix;
      if (!string2ipv4prefix(second.c_str(), &prefix)) return false;
      ipv4prefix2mask(static_cast<uint32_t>(prefix), &second4);
    }
  } else {
    // A single address gets a full mask, which the AND below leaves unchanged. All ones read the
    // same in either byte order.
    second4.s_addr = 0xffffffffu;
  }
  *maskOrEnd = second4;
  // Compared in host order, because network-order values would sort by the last octet first on a
  // little-endian machine. Equal ends are refused.
  if (*isRange) return ntohl(address->s_addr) < ntohl(maskOrEnd->s_addr);
  address->s_addr &= maskOrEnd->s_addr;
  return true;
}

bool ParseIPv6Net(const char* text, in6_addr* address, in6_addr* maskOrEnd, int* isRange) {
  if (text == nullptr || address == nullptr || maskOrEnd == nullptr || isRange == nullptr)
    return false;
  std::string first, second;
  bool hasSecond;
  splitNet(text, first, second, hasSecond, isRange);
  if (string2inetaddr(AF_INET6, first.c_str(), address) != 1) return false;
  in6_addr second6{};
  if (hasSecond) {
    // As for IPv4, "ffff:ffff::" is taken as a mask, while a bare "64" has no colon, fails here
    // and is read as a prefix length.
    if (string2inetaddr(AF_INET6, second.c_str(), &second6) != 1) {
      if (*isRange) return false;
      int prefix;
      if (!string2ipv6prefix(second.c_str(), &prefix)) return false;
      ipv6prefix2mask(static_cast<uint32_t>(prefix), &second6);
    }
  } else {
    std::memset(second6.s6_addr, 0xff, 16);
  }
  *maskOrEnd = second6;
  if (*isRange) {
    // Both ends must lie in the same /64, which ipv6range2cidr also demands, so only the lower
    // halves need ordering.
    return upper64(*address) == upper64(*maskOrEnd) && lower64(*address) < lower64(*maskOrEnd);
  }
  for (int i = 0; i < 16; ++i) address->s6_addr[i] &= maskOrEnd->s6_addr[i];
  return true;
}

bool string2ipv4port(const char* text, in_addr* address, uint16_t* port) {
  if (text == nullptr || address == nullptr || port == nullptr) return false;
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  std::string left(text, static_cast<size_t>(colon - text));
  if (string2inetaddr(AF_INET, left.c_str(), address) != 1) return false;
  int value;
  if (!string2port(colon + 1, &value)) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// Scans into locals, so mac and mask change only on success. Text after the last group goes
// unnoticed here; ParseMacMaskWhole checks the form beforehand.
bool ParseMacMask(const char* text, uint8_t mac[6], uint8_t mask[6]) {
  if (text == nullptr || mac == nullptr || mask == nullptr) return false;
  uint8_t a[6], m[6];
  if (std::strchr(text, '/') != nullptr) {
    int n =
        std::sscanf(text, "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx/%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &a[0],
                    &a[1], &a[2], &a[3], &a[4], &a[5], &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
    // With dashes the colon form stops after one group, so the second scan starts over from the
    // beginning and overwrites what the first one stored.
    if (n != 12) {
      n = std::sscanf(text, "%hhx-%hhx-%hhx-%hhx-%hhx-%hhx/%hhx-%hhx-%hhx-%hhx-%hhx-%hhx", &a[0],
                      &a[1], &a[2], &a[3], &a[4], &a[5], &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
    }
    if (n != 12) return false;
  } else {
    int n = std::sscanf(text, "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &a[0], &a[1], &a[2], &a[3], &a[4],
                        &a[5]);
    if (n != 6) {
      n = std::sscanf(text, "%hhx-%hhx-%hhx-%hhx-%hhx-%hhx", &a[0], &a[1], &a[2], &a[3], &a[4],
                      &a[5]);
    }
    if (n != 6) return false;
    std::memset(m, 0xff, 6);
  }
  for (int i = 0; i < 6; ++i) {
    // 00:50:56:ab:cd:ef with mask ff:ff:ff:00:00:00 is stored as 00:50:56:00:00:00, so equal
    // networks have equal bytes.
    mac[i] = a[i] & m[i];
    mask[i] = m[i];
  }
  return true;
}

namespace {

constexpr int kMacGroups = 6;

// Where a MAC group that starts at `text` ends, or null: hex digits only,
// whose value fits a byte (leading zeros aside, at most two digits).
const char* MacGroupWritten(const char* text) {
  const char* end = detail::digitRun(text, 1, INT_MAX, true);
  if (end == nullptr) return nullptr;
  while (end - text > 2 && *text == '0') ++text;
  // "000a" shrinks to "0a" and passes; "1ff" keeps three digits and is refused before sscanf would
  // have to fit it into one byte.
  return end - text <= 2 ? end : nullptr;
}

// Whether the text is a MAC as written, blanks around it aside: six groups
// with one separator, ':' or '-', between them; with a mask, '/' and six
// more groups with the same separator.
bool MacWrittenWhole(const char* text, bool masked) {
  const char* at = detail::skipBlanks(text);
  const char* first = MacGroupWritten(at);
  // The character after the first group sets the separator for the rest; a missing group yields
  // '\0', which the next test refuses.
  const char separator = first != nullptr ? *first : '\0';
  if (separator != ':' && separator != '-') return false;
  for (int group = 0; group < (masked ? 2 : 1) * kMacGroups; ++group) {
    // Groups count on through the mask, so the slash is expected just before group 6, the mask's
    // first. Without a mask the loop ends at group 5.
    if (group != 0 && *at++ != (group == kMacGroups ? '/' : separator)) return false;
    at = MacGroupWritten(at);
    if (at == nullptr) return false;
  }
  return *detail::skipBlanks(at) == '\0';
}

}  // namespace

// The slash picks the form here just as it does in ParseMacMask, so both read the text the same
// way.
bool ParseMacMaskWhole(const char* text, uint8_t mac[6], uint8_t mask[6]) {
  if (text == nullptr) return false;
  return MacWrittenWhole(text, std::strchr(text, '/') != nullptr) && ParseMacMask(text, mac, mask);
}

// The mask is all ones, since a slash is refused first, and can be dropped.
bool ParseMacWhole(const char* text, uint8_t mac[6]) {
  uint8_t mask[6];
  return text != nullptr && std::strchr(text, '/') == nullptr && ParseMacMaskWhole(text, mac, mask);
}

// False means only that the text did not fit; a null address or another type throws instead.
bool ip2string(const FWAddress_t* address, char* buffer, uint32_t size) {
  if (address == nullptr) throw CUnsupportedException("unsupported ip address type");
  // Large enough for the longest text of either family, so inet_ntop cannot run out of room.
  char text[INET6_ADDRSTRLEN];
  const uint8_t* payload = address->payload();
  switch (address->type()) {
    case FW_ADDR_IPV4:
      inet_ntop(AF_INET, payload, text, sizeof text);
      return detail::printInto(buffer, size, "%s", text);
    case FW_ADDR_IPV6:
      inet_ntop(AF_INET6, payload, text, sizeof text);
      return detail::printInto(buffer, size, "%s", text);
    case FW_ADDR_IPV4_CIDR:
      inet_ntop(AF_INET, payload, text, sizeof text);
      return detail::printInto(buffer, size, "%s/%d", text,
                               address->raw[FWAddress_t::kIPv4PrefixOffset]);
    case FW_ADDR_IPV6_CIDR:
      inet_ntop(AF_INET6, payload, text, sizeof text);
      return detail::printInto(buffer, size, "%s/%d", text,
                               address->raw[FWAddress_t::kIPv6PrefixOffset]);
    default:
      throw CUnsupportedException("unsupported ip address type");
  }
}

}  // namespace QrelFirewall
