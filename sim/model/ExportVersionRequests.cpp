// The tapwalk export version of a filter (19) on the firewall device.  The
// header says 108 bytes; the 32-bit value follows at 108.  Answers go in the
// status word: ENOENT for an unknown filter, EINVAL for an unknown operation
// or a value length other than 4.
#include <strings.h>

#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

constexpr size_t kName = 0, kNameWidth = 100, kOperation = 100, kValueLength = 104, kValue = 108;
constexpr uint32_t kSet = 0xc0044471, kGet = 0xc0044470;

void exportVersion(SimHost& host, SimRequest& req) {
  std::vector<uint8_t>& b = req.block();
  std::string name = Bytes::text(b, kName, kNameWidth);
  SimFilter* filter = nullptr;
  for (SimFilter& f : host.state().filters) {
    if (f.active && strcasecmp(f.name.c_str(), name.c_str()) == 0) filter = &f;
  }
  if (filter == nullptr) return req.setStatus(ENOENT);
  uint32_t op = Bytes::get32(b, kOperation);
  if (Bytes::get32(b, kValueLength) != 4 || (op != kSet && op != kGet)) {
    return req.setStatus(EINVAL);
  }
  if (op == kSet) {
    filter->exportVersion = static_cast<int32_t>(Bytes::get32(b, kValue));
  } else {
    Bytes::put32(b, kValue, static_cast<uint32_t>(filter->exportVersion));
  }
}

}  // namespace

void registerExportVersionHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 19, exportVersion);
}

}  // namespace Sim
