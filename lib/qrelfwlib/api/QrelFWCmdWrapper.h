// The shape of every FW_* call that runs one kernel command:
//
//   return RunCommandWrapper("FW_GetThing", lib, param,
//       [&] { return out != nullptr; },                    // arguments, else 3
//       [&] { return new CQrelFWCmdGetThing(port, ...); },  // the command
//       [&](const uint8_t* reply) { *out = ...; });         // copy-out on 0
//
// The entry-point frame (entry and exit lines, 2 for a null handle,
// exceptions into statuses) around the kernel layer's EvalCommand.  From
// inside the printing hook a command is refused (7) before it is sent: its
// reply's printer would wait for the hook's own lock.
#pragma once

#include "kernel/QrelFWKernelCall.h"
#include "support/QrelFWEntryPoint.h"
#include "support/QrelFWPrettyPrinting.h"
#include "support/QrelFWReentry.h"

namespace QrelFirewall {

template <typename Check, typename Make, typename CopyOut>
FWStatus_t RunCommandWrapper(const char* name, FWLibHandle_t lib, void* param, Check&& argumentsOk,
                             Make&& make, CopyOut&& copyOut) {
  return RunEntryPoint(name, lib, [&]() -> FWStatus_t {
    if (PrettyPrintingRunning()) return RefuseReentry(name);
    return EvalCommand(lib, param, argumentsOk, make, copyOut);
  });
}

}  // namespace QrelFirewall
