// -v and -m of the commands that set the library's log level: the level adds
// up over repeated -v, -m names the component, and the level is announced
// and set once the options are read.
#pragma once

#include <cstdint>
#include <optional>

#include "Options.h"

namespace Qrelioctl {

// -m's value: taken, or "ERROR: bad component id %s" and the command fails.
OptionVerdict TakeLogComponent(const char* value, uint32_t* component);

struct LogLevelOptions {
  int verbose = 0;
  uint32_t component = 255;  // every component

  // -v and -m; nothing for any other option.
  std::optional<OptionVerdict> take(int option, const char* value);
  // "verbose level : %d" and the level, when a level was asked for.
  void announce() const;
};

}  // namespace Qrelioctl
