/*
 * Maps the control tool's device words to device kinds and back. The word hv stands for the
 * Unknown kind, under which hypervisor faults are filed; an unrecognised word returns false and
 * leaves the caller's kind unchanged.
 */
#include "DeviceNames.h"

namespace Sim {

using Platform::DeviceKind;

bool parseDeviceName(const std::string& word, DeviceKind& kind) {
  if (word == "qrel")
    kind = DeviceKind::Qrel;
  else if (word == "portsift")
    kind = DeviceKind::Portsift;
  else if (word == "vsock")
    kind = DeviceKind::Vsock;
  else if (word == "hv")
    kind = DeviceKind::Unknown;  // the hypervisor calls
  else
    return false;
  return true;
}

const char* deviceName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Qrel:
      return "qrel";
    case DeviceKind::Portsift:
      return "portsift";
    case DeviceKind::Vsock:
      return "vsock";
    case DeviceKind::Unknown:
      return "hv";
    default:
      return "unknown";
  }
}

}  // namespace Sim
