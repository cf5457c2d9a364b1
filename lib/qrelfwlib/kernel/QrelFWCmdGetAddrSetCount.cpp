/*
 * Asks for the number of address sets of one kind and prints the answer. The kind is checked at
 * construction, stored in the body by writeBody(), and does not appear in the text.
 */
#include "kernel/QrelFWCmdGetAddrSetCount.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWCmdGetAddrSetCount::CQrelFWCmdGetAddrSetCount(const pyx_port_t* port, FWAddrSetType_t type)
    : CQrelFWCmdOf(port), m_type(type) {
  // Kind 3 passes and 4 throws.
  if (type > 3) throw CInvalidAddrSetTypeException(static_cast<int>(type));
}

std::string CQrelFWCmdGetAddrSetCount::toString() const {
  return "describe count of addrset " + portToString("of");
}

bool CQrelFWCmdGetAddrSetCount::writeBody(void* buf, uint32_t size, uint32_t* written,
                                          uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  // Accepted kinds fit in four bits, so the mask does not change them.
  ByteOrder::LE::put32(buf, Body::kKind, m_type & 0xF);
  return true;
}

void CQrelFWCmdGetAddrSetCount::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("addrset count : %d\n",
                static_cast<int>(ByteOrder::LE::get32(reply, Body::kCount)));
}

}  // namespace QrelFirewall
