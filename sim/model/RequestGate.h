// What every device request must satisfy before the module looks at it,
// judged by the host's own layouts: a known request, the header where the
// device takes one, with its length and command words, a block of the
// layout's size, and each buffer exactly as long as the block says (empty
// when its address is 0).
#pragma once

#include "RequestLayouts.h"
#include "platform/Platform.h"

namespace Sim {

// 0 when the request may go on, else the error number the device call fails
// with: ENOTTY for an unknown request, EFAULT for a missing or misshapen
// block or buffer, EINVAL for a malformed header.
int checkRequest(const RequestLayout* layout, const Platform::DeviceCall& call);

}  // namespace Sim
