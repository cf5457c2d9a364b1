/*
 * Converts option text to numbers strictly and adds up verbose levels without overflowing.
 */
#include "NumberOption.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Qrelioctl {

bool ParseInteger(const char* text, int base, long long min, long long max, long long* value) {
  if (text == nullptr || *text == '\0') return false;
  // strtoll signals overflow through errno but never clears it, so a stale value would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, base);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

bool AddVerboseLevel(const char* text, int* level) {
  if (text == nullptr) {
    if (*level < INT_MAX) ++*level;
    return true;
  }
  long long v = 0;
  if (!ParseInteger(text, 10, INT_MIN, INT_MAX, &v)) return false;
  // The sum stops at INT_MAX: at level 2147483640 only 7 more fit, so adding 10 gives 2147483647.
  if (v > 0) *level = v > INT_MAX - *level ? INT_MAX : *level + static_cast<int>(v);
  return true;
}

}  // namespace Qrelioctl
