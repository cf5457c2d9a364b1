// The shape of the flow-record entry points: the entry line only (never the
// leaving line), the library's exceptions as their code, anything else as 5
// without a line.
#pragma once

#include "api/QrelFWCallbackRefusal.h"
#include "support/QrelFWEntryPoint.h"

namespace QrelFirewall {

template <typename Work>
FWStatus_t RunFlowEntryPoint(const char* name, Work&& work, int entryLevel = 0) {
  if (LogLevel(FW_LOG_API) > entryLevel)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s.\n", LogName(FW_LOG_API), name);
  return GuardEntryPoint(name, work, false);
}

// The same for a call that takes the filter table's lock, which is held
// while a batch goes to the IPFIX controller: from inside a callback that
// runs under one of the library's locks it is refused before anything.
template <typename Work>
FWStatus_t RunFilterTableEntryPoint(const char* name, Work&& work, int entryLevel = 0) {
  if (const FWStatus_t refused = RefuseCallFromCallback(name, false)) return refused;
  return RunFlowEntryPoint(name, work, entryLevel);
}

}  // namespace QrelFirewall
