// Kernel timeout names and timeout value lists.
#include "support/QrelFWUtilTimeout.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/QrelFWLog.h"
#include "support/UtilText.h"

namespace QrelFirewall {

// A name's position is the index TimeoutIndexOfName returns, so reordering the table changes
// results. Dropping a name without lowering kFWTimeoutCount would leave a null entry for
// strcasecmp to read.
const char* const g_qrelfw_timeout_name[kFWTimeoutCount] = {
    "dfw.tcp.first_packet",  "dfw.tcp.opening",      "dfw.tcp.established",
    "dfw.tcp.closing",       "dfw.tcp.fin_wait",     "dfw.tcp.closed",
    "dfw.udp.first_packet",  "dfw.udp.single",       "dfw.udp.multiple",
    "dfw.icmp.first_packet", "dfw.icmp.error_reply", "dfw.other.first_packet",
    "dfw.other.single",      "dfw.other.multiple",   "dfw.ip.frag",
    "dfw.interval",          "dfw.adaptive_start",   "dfw.adaptive_end",
    "dfw.src_node",          "dfw.ts_diff",
};

int TimeoutIndexOfName(const char* name) {
  // 21 means not found, for a null name too; it lies outside the table's 0 to 19. Case is ignored,
  // so "DFW.UDP.SINGLE" gives 7.
  if (name == nullptr) return 21;
  for (int i = 0; i < kFWTimeoutCount; ++i) {
    if (strcasecmp(name, g_qrelfw_timeout_name[i]) == 0) return i;
  }
  return 21;
}

namespace {

// A timeout is a non-negative int: larger numbers would read as negative
// wherever the value is taken as a signed number.
bool parseTimeoutValue(const char* token, uint32_t* value) {
  // strtoull would skip blanks and take a sign, wrapping a negative number into an unsigned one,
  // so the first character must be a digit.
  if (!std::isdigit(static_cast<unsigned char>(token[0]))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(token, &end, 10);
  if (errno != 0 || *end != '\0' || v > static_cast<unsigned long long>(INT_MAX)) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool string2timeouts(const char* text, uint32_t* values, uint32_t count) {
  if (text == nullptr || values == nullptr) return false;
  std::string copy;
  if (!detail::copyText(text, copy)) {
    Log(LOG_WARNING, "[WARN] out of memory\n\n");
    return false;
  }
  const char* separators = " \t,:";
  char* save = nullptr;
  // strtok_r writes into the text it splits, hence the copy. It treats a run of separators as one:
  // with count 3, "10, 20::30" gives 10, 20 and 30.
  char* token = strtok_r(copy.data(), separators, &save);
  for (uint32_t i = 0; i < count; ++i) {
    if (token == nullptr) {
      Log(LOG_WARNING, "[WARN] missing %d timeout values\n\n", static_cast<int>(count - i));
      return false;
    }
    // Values go straight into the caller's array, so those before a bad or missing one stay there
    // after a failure.
    if (!parseTimeoutValue(token, &values[i])) {
      Log(LOG_WARNING, "[WARN] bad timeout value: %s\n\n", token);
      return false;
    }
    token = strtok_r(nullptr, separators, &save);
  }
  if (token != nullptr) {
    Log(LOG_WARNING, "[WARN] too many timeout values\n\n");
    return false;
  }
  return true;
}

}  // namespace QrelFirewall
