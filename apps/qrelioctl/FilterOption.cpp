/*
 * Turns the argument of -f into a filter name, its agent and its port. TakeFilterOption works in
 * that order because the kernel lookup compares both name and agent, and it stops at the first
 * failure; FilterOption holds the results for a command.
 */
#include "FilterOption.h"

#include <cstdio>
#include <cstring>

#include "FilterLookup.h"

namespace Qrelioctl {

OptionVerdict TakeFilterOption(const char* name, char* filter, char* agent, pyx_port_t* port) {
  // The limit leaves one byte for the NUL that strcpy writes.
  if (!AcceptText(name, kFilterNameWidth - 1, "ERROR: invalid filter name %s\n"))
    return OptionVerdict::Failed;
  std::memset(filter, 0, kFilterNameWidth);
  std::strcpy(filter, name);
  if (GetAgentFromFilter(filter, kFilterNameWidth, agent) != 0) {
    std::fprintf(stderr, "ERROR: failed to read agent name from filter %s\n", filter);
    return OptionVerdict::Failed;
  }
  if (GetFilters(kLookupFilter, agent, filter, port, false) != 0) return OptionVerdict::Failed;
  return OptionVerdict::Taken;
}

FilterOption::FilterOption() {
  std::strcpy(agent_, kDefaultAgent);
  port_.clear();
}

OptionVerdict FilterOption::take(const char* name) {
  // Set before the outcome is known: given() tells that -f was seen, not that the filter was
  // found.
  given_ = true;
  return TakeFilterOption(name, filter_, agent_, &port_);
}

}  // namespace Qrelioctl
