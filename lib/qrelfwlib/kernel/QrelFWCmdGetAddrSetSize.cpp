/*
 * Asks for the member count of one named address set: the name goes out in the body, and the count
 * is read from the reply and printed.
 */
#include "kernel/QrelFWCmdGetAddrSetSize.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetAddrSetSize::toString() const {
  return "describe size of addrset " + CmdBody::name(m_id.id, 0, FWAddrSetID_t::kSize) +
         portToString("of");
}

bool CQrelFWCmdGetAddrSetSize::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  std::memcpy(static_cast<uint8_t*>(buf) + Body::kName, m_id.id, FWAddrSetID_t::kSize);
  return true;
}

// The size is ignored, so the caller must pass a reply that holds four bytes at kMembers.
void CQrelFWCmdGetAddrSetSize::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("addrset size : %d\n",
                static_cast<int>(ByteOrder::LE::get32(reply, Body::kMembers)));
}

}  // namespace QrelFirewall
