/*
 * Prints the members of an address set, one rendered address per line. The inherited query class
 * supplies the entry count and offsets, and an entry that fails to render is reported as a debug
 * line and passed over.
 */
#include "kernel/QrelFWCmdGetAddressOfAddrSet.h"

#include "kernel/QrelFWCmdRecordText.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "model/QrelFWRecordRender.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetAddressOfAddrSet::textPrefix() const {
  return "describe address of addrset ";
}

void CQrelFWCmdGetAddressOfAddrSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  const uint32_t n = returnedEntries(reply, Body::kReturned, printer, "addresses");
  for (uint32_t i = 0; i < n; ++i) {
    // Read in place, without a copy: entries of 40 bytes all keep the 8-byte alignment of the
    // first one.
    const auto* record =
        reinterpret_cast<const FWAddress_t*>(static_cast<const uint8_t*>(reply) + entryOffset(i));
    std::string text;
    FWStatus_t status = RenderRecordText(record, RenderAddresses, &text);
    if (status != FW_STATUS_OK) {
      printer.debug("[DEBUG(%s)] failed to convert address #%d: %d\n", LogName(FW_LOG_CMD),
                    static_cast<int>(i), static_cast<int>(status));
      continue;
    }
    printer.print("%s\n", text.c_str());
  }
}

}  // namespace QrelFirewall
