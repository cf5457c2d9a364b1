// The entry-point shape of the codecs, which take no library handle: the
// entry and leaving lines and the exception conversion of every entry point.
#pragma once

#include <google/protobuf/stubs/common.h>

#include "api/QrelFWEntryPoint.h"

namespace QrelFirewall {

template <typename Work>
FWStatus_t RunCodecEntryPoint(const char* name, Work&& work) {
  LogEntryPoint(name);
  return LogEntryPointResult(name, GuardEntryPoint(name, work));
}

// Loads and saves of schema messages first check that the runtime matches
// the message classes; a mismatch ends the process, as the runtime intends.
inline void CheckSchemaRuntime() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
}

}  // namespace QrelFirewall
