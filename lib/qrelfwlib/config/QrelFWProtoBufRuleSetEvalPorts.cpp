/*
 * Reads the evaluated vNIC's id out of a port and builds the fixed host-wide port; both keep the
 * index within kIndexMask.
 */
#include "config/QrelFWProtoBufRuleSetEvalPorts.h"

namespace QrelFirewall {

namespace {

constexpr uint32_t kIndexMask = 0xFFFFFF;
constexpr const char* kHostWideId = "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff";
constexpr const char* kHostWideAgent = "ostrel-sfw";

}  // namespace

EvalVnic EvalVnicOf(const pyx_port_t& port) {
  EvalVnic vnic;
  vnic.known = string2uuid(vnic.id.uuid, port.id().c_str());
  // Only the low 24 bits count, so index 0x1000005 becomes 5.
  vnic.id.index = static_cast<int32_t>(port.index() & kIndexMask);
  return vnic;
}

pyx_port_t HostWidePort() {
  pyx_port_t port;
  port.clear();
  port.setId(kHostWideId);
  port.setAgent(kHostWideAgent);
  port.setIndex(kIndexMask);
  port.setType(pyx_port_t::kVnic);
  return port;
}

}  // namespace QrelFirewall
