// The -f option of the per-filter commands: the name checked, its agent
// derived, and the filter looked up in the kernel, each failure reported.
#pragma once

#include <cstddef>

#include "Options.h"
#include "qrelfw/FWPyxPort.h"

namespace Qrelioctl {

inline constexpr size_t kFilterNameWidth = 100;

// `filter` and `agent` are kFilterNameWidth bytes; `agent` keeps what it
// held when the name gives none.  Failed after the "ERROR: " line.
OptionVerdict TakeFilterOption(const char* name, char* filter, char* agent, pyx_port_t* port);

// The filter of a direct-request command that needs one: the name and the
// port it sits on, once -f was taken.
class FilterOption {
 public:
  FilterOption();
  OptionVerdict take(const char* name);
  bool given() const { return given_; }
  const char* name() const { return filter_; }
  const char* agent() const { return agent_; }

 private:
  char filter_[kFilterNameWidth] = {};
  char agent_[kFilterNameWidth] = {};
  pyx_port_t port_;
  bool given_ = false;
};

}  // namespace Qrelioctl
