// Opening and closing a library handle: FW_Initialize and FW_Exit without
// the version word, for the library's own callers as well.
#pragma once

#include <cstdint>

#include "qrelfw/FWLib.h"

namespace QrelFirewall {

// 3 for a null token or out, which leaves *out as it was (a null token is
// logged); the channel's failure, or the status of what its making threw,
// with *out null.
FWStatus_t OpenLibrary(const void* token, uint32_t ioType, uint32_t count, const char** options,
                       FWLibHandle_t* out);
// 3 for a null handle.
FWStatus_t CloseLibrary(FWLibHandle_t lib);

}  // namespace QrelFirewall
