/*
 * Builds a single-port match from a number or from text, prints it and writes it as a two-byte
 * payload.
 */
#include "model/QrelFWProtocolSpecL4Port.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

CQrelFWProtocolSpecL4Port::CQrelFWProtocolSpecL4Port(uint8_t direction, uint16_t port, bool negate)
    : CQrelFWProtocolSpec(direction, negate), m_port(port) {}

CQrelFWProtocolSpecL4Port::CQrelFWProtocolSpecL4Port(uint8_t direction, const char* text)
    : CQrelFWProtocolSpec(direction, false), m_port(0) {
  // Parsed into an int and narrowed only after string2port has accepted the text; a refused text
  // throws, so no object is left with the initial port 0.
  int port = 0;
  if (!string2port(text, &port)) throw CInvalidL4PortException(text);
  m_port = static_cast<uint16_t>(port);
}

uint32_t CQrelFWProtocolSpecL4Port::getType() const {
  return FW_OBJ_PROTOSPEC_L4PORT;
}

std::string CQrelFWProtocolSpecL4Port::toString() const {
  return notPrefix() + "port " + std::to_string(m_port);
}

bool CQrelFWProtocolSpecL4Port::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  // Port 443 goes out as bytes 0x01, 0xbb.
  ByteOrder::BE::put16(buf, 0, m_port);
  return true;
}

}  // namespace QrelFirewall
