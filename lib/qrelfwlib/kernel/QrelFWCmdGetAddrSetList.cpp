/*
 * Asks for a run of address-set names and prints them one per line. The base class receives the
 * kind, count and start index; parseReply() then walks the entries using the m_count and
 * entryOffset() it inherits.
 */
#include "kernel/QrelFWCmdGetAddrSetList.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFWCmdGetAddrSetList::CQrelFWCmdGetAddrSetList(const pyx_port_t* port, FWAddrSetType_t type,
                                                   uint32_t count, uint32_t start)
    : CQrelFWCmdOf(port, type, count, start, Body::kEntrySize,
                   "invalid number of addrset id to retrieve") {}

std::string CQrelFWCmdGetAddrSetList::toString() const {
  return "describe list of addrset " + portToString("of") + CmdBody::fromText(m_word);
}

void CQrelFWCmdGetAddrSetList::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.debug("[DEBUG(%s)] retrieved %d addrsets\n", LogName(FW_LOG_CMD),
                static_cast<int>(ByteOrder::LE::get32(reply, Body::kReturned)));
  // The loop bound comes from returned(), which is also given the requested count; the debug line
  // above shows the kernel's figure as it came.
  const uint32_t n = CmdBody::returned(reply, Body::kReturned, m_count);
  // No address set has an empty name: the first one ends what the kernel wrote.
  for (uint32_t i = 0; i < n; ++i) {
    const std::string name = CmdBody::name(reply, entryOffset(i), Body::kEntrySize);
    if (name.empty()) break;
    printer.print("%s\n", name.c_str());
  }
}

}  // namespace QrelFirewall
