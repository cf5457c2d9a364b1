#include "WholeField.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Qrelioctl {

namespace {

// The groups of a MAC as string2macmask scans them, with where each ends.
#define MAC_GROUPS(sep) "%*x%n" sep "%*x%n" sep "%*x%n" sep "%*x%n" sep "%*x%n" sep "%*x%n"
#define GROUP_ENDS(e) &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]

constexpr int kMacGroups = 6;

// Where each group ends, in the parser's order of separators; the last end
// stays -1 when neither form reads every group.  Returns the '-' separators
// of the form read.
int ScanMacGroups(const char* t, bool masked, int ends[2 * kMacGroups]) {
  for (const bool colon : {true, false}) {
    for (int i = 0; i < 2 * kMacGroups; ++i) ends[i] = -1;
    int* mask = ends + kMacGroups;
    if (masked && colon)
      std::sscanf(t, MAC_GROUPS(":") "/" MAC_GROUPS(":"), GROUP_ENDS(ends), GROUP_ENDS(mask));
    else if (masked)
      std::sscanf(t, MAC_GROUPS("-") "/" MAC_GROUPS("-"), GROUP_ENDS(ends), GROUP_ENDS(mask));
    else if (colon)
      std::sscanf(t, MAC_GROUPS(":"), GROUP_ENDS(ends));
    else
      std::sscanf(t, MAC_GROUPS("-"), GROUP_ENDS(ends));
    if (ends[(masked ? 2 * kMacGroups : kMacGroups) - 1] >= 0)
      return colon ? 0 : (masked ? 2 : 1) * (kMacGroups - 1);
  }
  return 0;
}

// The parser keeps the low byte of a longer group: its number, read on its
// own from where the group starts, must end where the scan ended it and fit.
bool GroupsFitBytes(const char* t, const int* ends, int count) {
  int start = 0;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(t + start, &end, 16);
    if (errno != 0 || end != t + ends[i] || value > 0xff) return false;
    start = ends[i] + 1;  // past the separator
  }
  return true;
}

}  // namespace

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool OneWord(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  while (at < text.size() && !IsBlank(text[at])) ++at;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at == text.size();
}

bool OnlyBlanksFrom(const std::string& text, int at) {
  if (at < 0) return false;
  for (size_t i = static_cast<size_t>(at); i < text.size(); ++i)
    if (!IsBlank(text[i])) return false;
  return true;
}

bool NoSignRead(const std::string& text, int end, int separatorDashes) {
  if (end < 0) return false;
  const std::string read = text.substr(0, static_cast<size_t>(end));
  return read.find('+') == std::string::npos &&
         std::count(read.begin(), read.end(), '-') == separatorDashes;
}

bool MacMaskReadWhole(const std::string& text) {
  const bool masked = text.find('/') != std::string::npos;
  const int count = masked ? 2 * kMacGroups : kMacGroups;
  int ends[2 * kMacGroups];
  const int dashes = ScanMacGroups(text.c_str(), masked, ends);
  const int end = ends[count - 1];
  return OnlyBlanksFrom(text, end) && NoSignRead(text, end, dashes) &&
         GroupsFitBytes(text.c_str(), ends, count);
}

}  // namespace Qrelioctl
