/*
 * Gathers -v and -m while options are read and applies them afterwards. take() only stores, so the
 * two may come in either order, and announce() must run after the parse to have any effect.
 */
#include "LogLevelOptions.h"

#include <cstdio>

#include "NumberOption.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

OptionVerdict TakeLogComponent(const char* value, uint32_t* component) {
  if (QrelFirewall::string2logcomponent(value, component)) return OptionVerdict::Taken;
  std::fprintf(stderr, "ERROR: bad component id %s\n", value);
  return OptionVerdict::Failed;
}

std::optional<OptionVerdict> LogLevelOptions::take(int option, const char* value) {
  switch (option) {
    case 'v':
      return AddVerboseLevel(value, &verbose) ? OptionVerdict::Taken : OptionVerdict::Refused;
    case 'm':
      return TakeLogComponent(value, &component);
  }
  return std::nullopt;
}

void LogLevelOptions::announce() const {
  // Level 0 leaves the library's setting alone, so -m without -v changes nothing here.
  if (verbose == 0) return;
  std::printf("verbose level : %d\n", verbose);
  FW_SetVerboseLevel(component, static_cast<uint32_t>(verbose));
}

}  // namespace Qrelioctl
