#include "config/PBIPText.h"

#include <arpa/inet.h>

#include <cstring>

#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressRecordText.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal of 1 to `digits` digits without a leading zero, up to `end`.
bool plainNumber(const char*& p, const char* end, int digits, uint32_t* value) {
  const char* start = p;
  uint32_t v = 0;
  while (p != end && isDigit(*p) && p - start < digits)
    v = v * 10 + static_cast<uint32_t>(*p++ - '0');
  if (p == start || (*start == '0' && p - start > 1)) return false;
  *value = v;
  return true;
}

// "a.b.c.d" exactly as the system's reader takes it, and nothing else up to
// end.
bool plainIPv4(const char* p, const char* end, in_addr* out) {
  uint8_t octets[4];
  if (!ReadIPv4Octets(p, octets) || p != end) return false;
  std::memcpy(&out->s_addr, octets, 4);
  return true;
}

}  // namespace

bool PBIPTextRecord(const char* text, FWAddress_t* out) {
  // The address objects trace their making at this level: the long way does.
  if (text == nullptr || out == nullptr || LogLevel(FW_LOG_ADDRESS) > 1)
    return string2ip(text, out);
  const char* slash = std::strchr(text, '/');
  const char* end = slash ? slash : text + std::strlen(text);
  in_addr address{};
  if (!plainIPv4(text, end, &address)) return string2ip(text, out);
  // A text refused leaves the record as it was.
  if (!slash) {
    std::memset(out->raw, 0, sizeof out->raw);
    return CQrelFWAddressIPv4(address, false).toMessage(out->raw, sizeof out->raw, nullptr);
  }
  const char* prefixText = slash + 1;
  const char* prefixEnd = prefixText + std::strlen(prefixText);
  uint32_t prefix = 0;
  if (!plainNumber(prefixText, prefixEnd, 2, &prefix) || prefixText != prefixEnd || prefix > 32)
    return string2ip(text, out);
  std::memset(out->raw, 0, sizeof out->raw);
  return CQrelFWAddressIPv4CIDR(address, static_cast<uint8_t>(prefix), false)
      .toMessage(out->raw, sizeof out->raw, nullptr);
}

}  // namespace QrelFirewall
