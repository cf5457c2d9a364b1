/*
 * Builds switch-port designators from scanned tokens, quoted text, or a switch id with a number.
 * Each one is assembled in a local record and then copied into the arena of the current parse, so
 * the returned pointers last as long as that context. The default port, the arena and the carrier
 * port all come from the context, which must be installed on the running thread first.
 */
#include "lang/LangPortDesignator.h"

#include <cstring>

#include "lang/LangParseContext.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

// Only the agent bytes come from the default port; its type, id and index are not inherited.
pyx_port_t designator(uint32_t type) {
  pyx_port_t port;
  port.clear();
  const pyx_port_t& defaults = LangParseContext::current()->defaultPort();
  std::memcpy(port.raw + pyx_port_t::kAgentOffset, defaults.raw + pyx_port_t::kAgentOffset,
              pyx_port_t::kAgentWidth);
  port.setType(type);
  return port;
}

const pyx_port_t* keep(const pyx_port_t& port) {
  return LangParseContext::current()->keep(port);
}

// The designator of a uuid read from the text, its id in the spaced form.
const pyx_port_t* spacedPort(uint32_t type, const uint8_t uuid[16], uint32_t index) {
  char id[64];
  uuid2string(uuid, id, sizeof id);
  pyx_port_t port = designator(type);
  port.setId(id);
  port.setIndex(index);
  return keep(port);
}

}  // namespace

const pyx_port_t* LangVnicTokenPort(const LangVnicPort* token, uint32_t type) {
  pyx_port_t port = designator(type);
  port.setId(token->id);
  // Higher bits are dropped here, not refused: an index of 0x1000005 becomes 5.
  port.setIndex(static_cast<uint32_t>(token->index) & pyx_port_t::kIndexMask);
  return keep(port);
}

const pyx_port_t* LangVnicTextPort(const LangErrorSink& sink, const char* text) {
  uint8_t uuid[16];
  int index = 0;
  if (!string2vnicidwhole(uuid, &index, text))
    sink.failf<64>(FW_STATUS_INVALID_VNIC_UUID, "invalid vnic uuid (%s)", text);
  return spacedPort(pyx_port_t::kVnic, uuid, static_cast<uint32_t>(index));
}

const pyx_port_t* LangSwitchTextPort(const LangErrorSink& sink, const char* text) {
  uint8_t uuid[16];
  uint32_t number = 0;
  if (!string2pyxportwhole(uuid, &number, text))
    sink.failf<64>(FW_STATUS_INVALID_VNIC_UUID, "invalid vnic uuid (%s)", text);
  return spacedPort(pyx_port_t::kSwitchPort, uuid, number);
}

const pyx_port_t* LangSwitchPort(const LangErrorSink& sink, const char* switchId, int64_t number) {
  // As unsigned, a negative number is huge and fails the same test; 16777215 is the largest
  // accepted.
  if (static_cast<uint64_t>(number) > pyx_port_t::kIndexMask)
    sink.fail(FW_STATUS_INTEGER_TOO_LARGE, "switch port number overflows");
  uint8_t uuid[16];
  if (!string2uuidwhole(uuid, switchId))
    sink.failf<64>(FW_STATUS_INVALID_SWITCH_UUID, "invalid switch id (%s)", switchId);
  return spacedPort(pyx_port_t::kSwitchPort, uuid, static_cast<uint32_t>(number));
}

const pyx_port_t* LangDefaultPortCopy() {
  // The copy is a snapshot: a later change to the parse's default port does not reach designators
  // already handed out.
  return keep(LangParseContext::current()->defaultPort());
}

const pyx_port_t* LangCarrierPort(const pyx_port_t* port) {
  // The context stores the pointer, not a copy, so the port must live as long as the context may
  // be asked for it.
  LangParseContext::current()->setCarrierPort(port);
  return port;
}

}  // namespace QrelFirewall
