/*
 * Sends one connection together with a variable list of attributes. The constructor copies the
 * connection, and the attributes gather in m_attributes afterwards. Because writeBody and toString
 * read that set when called, the body size, the count and the byte length follow its current
 * content.
 */
#include "kernel/QrelFWCmdSetConnectionAttr.h"

#include <arpa/inet.h>

#include <cstring>

#include "kernel/QrelFWCmdBody.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// Runs in the constructor's initialiser list, where a null pointer has to be caught before
// m_connection is copied through the reference.
const FWConnection_t& checked(const FWConnection_t* connection) {
  if (connection == nullptr) throw CUnsupportedException("conn not specified");
  return *connection;
}

// An endpoint of the connection as IPv4 text and port.
std::string endpoint(const FWConnection_t& connection, size_t address, size_t port) {
  char text[INET_ADDRSTRLEN];
  // On failure the buffer would hold no valid string, so it is emptied and the result is just
  // ":port".
  if (!inet_ntop(AF_INET, connection.raw + address, text, sizeof text)) text[0] = '\0';
  // Ports are stored in network byte order: bytes 0x01 0xBB give 443.
  return std::string(text) + ":" + std::to_string(ByteOrder::BE::get16(connection.raw, port));
}

}  // namespace

CQrelFWCmdSetConnectionAttr::CQrelFWCmdSetConnectionAttr(const pyx_port_t* port,
                                                         const FWConnection_t* connection,
                                                         uint32_t word)
    : CQrelFWCmdOf(port), m_connection(checked(connection)), m_word(word) {}

// The "from" end has its address at byte 0 and its port at 32 of the record; the "to" end has them
// at 16 and 34.
std::string CQrelFWCmdSetConnectionAttr::toString() const {
  return "set connection attr " + portToString("of") +
         "OP:" + std::to_string(static_cast<int>(m_word)) + " from " +
         endpoint(m_connection, 0, 32) + " to " + endpoint(m_connection, 16, 34) +
         m_attributes.toString();
}

bool CQrelFWCmdSetConnectionAttr::writeBody(void* buf, uint32_t size, uint32_t* written,
                                            uint32_t) const {
  // Covers the fixed part and the attributes, so a buffer sized before further attributes were
  // added may be too small.
  const uint32_t total = getMsgSize();
  if (!CmdBody::begin(buf, size, total, total, written)) return false;
  uint8_t* body = static_cast<uint8_t*>(buf);
  ByteOrder::LE::put32(body, 0, 1);
  ByteOrder::LE::put32(body, Body::kWord, m_word);
  std::memcpy(body + Body::kConnection, m_connection.raw, FWConnection_t::kSize);
  // The attribute set keeps both within 16 bits.
  ByteOrder::LE::put16(body, Body::kAttributeCount, static_cast<uint16_t>(m_attributes.getCount()));
  ByteOrder::LE::put16(body, Body::kAttributeBytes,
                       static_cast<uint16_t>(m_attributes.getMsgSize()));
  uint32_t area = 0;
  // The attribute area gets what remains after the fixed part, and a failure there fails the whole
  // body.
  return m_attributes.toMessage(body + Body::kAttributes, total - Body::kAttributes, &area);
}

}  // namespace QrelFirewall
