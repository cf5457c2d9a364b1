/*
 * Turns the text of a matched value token into its binary form. The converters lean on the
 * scanner's patterns for the shape of the text and check what remains, such as overflow and
 * address validity. Those given `extra` record their own error through LangLexError and return its
 * 0 in place of the token code; the bool ones only answer false and leave the report to the
 * caller. A fatal scanner error takes another path, as a thrown LangScanFatal.
 */
#include "lang/LangScanValues.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/FWParseError.h"
#include "lang/LangFacts.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

// Flex reports its fatal errors as text only, so the status is picked by the wording; a message
// that matches neither phrase counts as a parsing error.
FWStatus_t fatalStatus(const char* text) {
  if (std::strstr(text, "out of dynamic memory") != nullptr) return FW_STATUS_OUT_OF_MEMORY;
  if (std::strstr(text, "input in flex scanner failed") != nullptr)
    return FW_STATUS_CANNOT_LOAD_FILE;
  return FW_STATUS_PARSING_ERROR;
}

int invalidAddress(void* extra, const std::string& half) {
  return LangLexError(extra, FW_STATUS_INVALID_NETWORK_ADDRESS, "invalid ip address - %s",
                      half.c_str());
}

// The scanner's patterns guarantee the digits, so no library parse is
// needed: reads the decimal digits at `text` on and advances past them;
// false when the value passes `limit`.
bool readDigits(const char*& text, uint64_t limit, uint64_t* value) {
  // Only the digits after the safe ones need the check per digit.
  uint64_t number = 0;
  for (int n = 0; n < kLangSafeDecimalDigits && *text >= '0' && *text <= '9'; ++n, ++text)
    number = number * 10 + static_cast<unsigned>(*text - '0');
  bool fits = true;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const unsigned digit = static_cast<unsigned>(*text - '0');
    // Tested before the multiplication, so nothing wraps. With limit 9223372036854775807 and
    // 922337203685477580 read so far, a 7 fits but an 8 does not. After a misfit the remaining
    // digits are only passed over.
    if (!fits || number > (limit - digit) / 10) {
      fits = false;
      continue;
    }
    number = number * 10 + digit;
  }
  *value = number;
  // The digits taken without a check may already pass a small limit: 1000 against 999 is caught by
  // this comparison.
  return fits && number <= limit;
}

bool readIPv4(const std::string& text, in_addr* address) {
  return inet_pton(AF_INET, text.c_str(), address) == 1;
}

}  // namespace

void LangScannerFatal(const char* text) {
  // Only the pointer travels in the exception, so the text must outlive the catch.
  throw LangScanFatal{fatalStatus(text), text};
}

int LangLexError(void* extra, FWStatus_t code, const char* format, const char* text) {
  auto* record = static_cast<FWParseError_t*>(extra);
  if (record == nullptr) return 0;
  record->status = code;
  std::snprintf(record->message, sizeof record->message, format, text);
  record->message[sizeof record->message - 1] = '\0';
  return 0;
}

bool LangScanEther(const char* text, fw_ether_t* ether) {
  unsigned o[6];
  // Text after the sixth octet is ignored, which lets LangScanEtherPair read its first address
  // straight from the joined text.
  if (std::sscanf(text, "%02x:%02x:%02x:%02x:%02x:%02x", &o[0], &o[1], &o[2], &o[3], &o[4],
                  &o[5]) != 6)
    return false;
  for (int i = 0; i < 6; ++i) ether->octet[i] = static_cast<uint8_t>(o[i]);
  return true;
}

bool LangScanEtherPair(const char* text, char separator, LangEtherPair* pair) {
  const char* second = std::strchr(text, separator);
  return second != nullptr && LangScanEther(text, &pair->first) &&
         LangScanEther(second + 1, &pair->second);
}

bool LangScanVnicPort(const char* text, LangVnicPort* vnic) {
  // The token is a canonical uuid, ':' or '.', and one to three digits.
  constexpr uint64_t kIndexMax = 999;
  uint8_t uuid[16];
  const char* digits = std::strpbrk(text, ":.");
  uint64_t index = 0;
  if (digits == nullptr || !string2canonicaluuid(uuid, text)) return false;
  ++digits;
  // `vnic` is written only after both the uuid and the index are read, so a false leaves it
  // untouched.
  if (!readDigits(digits, kIndexMax, &index)) return false;
  uuid2string(uuid, vnic->id, sizeof vnic->id);
  vnic->index = static_cast<int32_t>(index);
  return true;
}

int LangScanIPv4ShortRange(void* extra, const char* text, LangIPv4Range* range, int token) {
  std::string low(text);
  size_t dash = low.find('-');
  std::string digits = low.substr(dash + 1);
  low.resize(dash);
  if (!readIPv4(low, &range->low)) return invalidAddress(extra, low);
  std::string high = low.substr(0, low.rfind('.') + 1) + digits;
  if (!readIPv4(high, &range->high)) return invalidAddress(extra, high);
  return token;
}

int LangScanIPv4Range(void* extra, const char* text, LangIPv4Range* range, int token) {
  std::string low(text);
  size_t dash = low.find('-');
  std::string high = low.substr(dash + 1);
  low.resize(dash);
  if (!readIPv4(low, &range->low)) return invalidAddress(extra, low);
  if (!readIPv4(high, &range->high)) return invalidAddress(extra, high);
  return token;
}

int LangScanIPv6Range(void* extra, const char* text, LangIPv6Range* range, int token) {
  std::string low(text);
  size_t dash = low.find('-');
  std::string high = low.substr(dash + 1);
  low.resize(dash);
  if (inet_pton(AF_INET6, low.c_str(), &range->low) != 1) return invalidAddress(extra, low);
  if (inet_pton(AF_INET6, high.c_str(), &range->high) != 1) return invalidAddress(extra, high);
  return token;
}

int LangScanNumberRange(void* extra, const char* text, bool ordered, LangNumberRange* range,
                        int token) {
  const char* cursor = text;
  uint64_t low = 0;
  if (!readDigits(cursor, kLangRangeBoundMax, &low))
    return LangLexError(extra, FW_STATUS_PARSING_ERROR, "low bound of decimal range overflows - %s",
                        text);
  ++cursor;
  uint64_t high = 0;
  if (!readDigits(cursor, kLangRangeBoundMax, &high))
    return LangLexError(extra, FW_STATUS_PARSING_ERROR,
                        "high bound of decimal range overflows - %s", text);
  // Equal bounds count as reversed too: "80-80" is refused when `ordered`.
  if (ordered && low >= high)
    return LangLexError(extra, FW_STATUS_PARSING_ERROR, "reversed range - %s", text);
  range->low = static_cast<int32_t>(low);
  range->high = static_cast<int32_t>(high);
  return token;
}

int LangScanDecimal(void* extra, const char* text, int base, int64_t* value, int token) {
  if (base == 10) {
    const bool negative = *text == '-';
    const char* cursor = negative ? text + 1 : text;
    // A negative number reaches one further, to -9223372036854775808; negating the magnitude as
    // unsigned keeps that case free of signed overflow.
    const uint64_t limit = negative ? uint64_t{INT64_MAX} + 1 : uint64_t{INT64_MAX};
    uint64_t magnitude = 0;
    if (!readDigits(cursor, limit, &magnitude))
      return LangLexError(extra, FW_STATUS_PARSING_ERROR, "decimal integer overflows - %s", text);
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return token;
  }
  // strtoll tells of overflow through errno and never clears it, so an old value would pass for a
  // failure.
  errno = 0;
  long long number = std::strtoll(text, nullptr, base);
  if (errno != 0)
    return LangLexError(
        extra, FW_STATUS_PARSING_ERROR,
        base == 16 ? "hex integer overflows - %s" : "decimal integer overflows - %s", text);
  *value = number;
  return token;
}

}  // namespace QrelFirewall
