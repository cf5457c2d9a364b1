// The names the control tool gives the devices; "hv" names the hypervisor
// calls.
#pragma once

#include <string>

#include "platform/RequestTable.h"

namespace Sim {

bool parseDeviceName(const std::string& word, Platform::DeviceKind& kind);
const char* deviceName(Platform::DeviceKind kind);

}  // namespace Sim
