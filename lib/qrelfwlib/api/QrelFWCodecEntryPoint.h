// The entry-point shape of the codecs, which take no library handle: the
// entry and leaving lines and the exception conversion of every entry point.
#pragma once

#include "api/QrelFWEntryPoint.h"

namespace QrelFirewall {

template <typename Work>
FWStatus_t RunCodecEntryPoint(const char* name, Work&& work) {
  LogEntryPoint(name);
  return LogEntryPointResult(name, GuardEntryPoint(name, work));
}

}  // namespace QrelFirewall
