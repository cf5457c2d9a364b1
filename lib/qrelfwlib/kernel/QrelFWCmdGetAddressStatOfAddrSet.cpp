/*
 * Adds the clear flag to the inherited address-set request and leaves the returned entries
 * unprinted.
 */
#include "kernel/QrelFWCmdGetAddressStatOfAddrSet.h"

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetAddressStatOfAddrSet::textPrefix() const {
  return "describe stat of addrset ";
}

void CQrelFWCmdGetAddressStatOfAddrSet::writeExtra(void* body) const {
  ByteOrder::LE::put32(body, Body::kClear, m_clear);
}

void CQrelFWCmdGetAddressStatOfAddrSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  // The returned count is dropped; the call is made for what it reports through the printer.
  returnedEntries(reply, Body::kReturned, printer, "stats");
}

}  // namespace QrelFirewall
