/*
 * Measures an IPv6 address without converting it: each pass of the loop takes one group and the
 * colons after it, and the counts are judged at the end.
 */
#include "lang/LangRuleCursor.h"

namespace QrelFirewall {

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

size_t LangIPv6Length(const char* at, const char* limit) {
  const char* p = at;
  int groups = 0;
  bool compressed = false;
  bool afterColons = false;
  if (limit - p >= 2 && p[0] == ':' && p[1] == ':') {
    compressed = afterColons = true;
    p += 2;
  }
  for (;;) {
    const char* group = p;
    while (p < limit && p - group < 4 && isHex(*p)) ++p;
    if (p == group) {
      if (!afterColons) return 0;  // only "::" may end an address
      break;
    }
    if (p < limit && isHex(*p)) return 0;  // a fifth digit
    ++groups;
    afterColons = false;
    if (p >= limit || *p != ':') break;
    if (limit - p >= 2 && p[1] == ':') {
      if (compressed) return 0;
      compressed = afterColons = true;
      p += 2;
    } else {
      ++p;
      // A single ':' promises another group, so "1:2:" is refused here.
      if (p >= limit || !isHex(*p)) return 0;
    }
  }
  if (p >= limit || !LangQuickScanDetail::endsToken(*p)) return 0;
  // A "::" stands for at least one group: "fe80::1" counts two and gives 7, while "1:2:3" counts
  // three and gives 0.
  if (compressed ? groups > 7 : groups != 8) return 0;
  return static_cast<size_t>(p - at);
}

}  // namespace QrelFirewall
