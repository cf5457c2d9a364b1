/*
 * Turns the reply to an address-set member query into text, one line per member with its valid
 * count. Inherited helpers give the number of entries and the offset of each; the record is copied
 * out and rendered, then printed with the byte at kValidCount of the same entry. A record that
 * fails to render costs a debug line and is skipped, so the entries after it still print.
 */
#include "kernel/QrelFWCmdGetAddrValidOfAddrSet.h"

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdRecordText.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "model/QrelFWRecordRender.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetAddrValidOfAddrSet::textPrefix() const {
  return "describe address valid of addrset ";
}

void CQrelFWCmdGetAddrValidOfAddrSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  const uint32_t n = returnedEntries(reply, Body::kReturned, printer, "addresses");
  for (uint32_t i = 0; i < n; ++i) {
    // Entries are packed, so the record is copied out before it is read.
    FWAddress_t record;
    std::memcpy(record.raw, static_cast<const uint8_t*>(reply) + entryOffset(i), sizeof record.raw);
    std::string text;
    FWStatus_t status = RenderRecordText(&record, RenderAddresses, &text);
    if (status != FW_STATUS_OK) {
      printer.debug("[DEBUG(%s)] failed to convert address #%d: %d\n", LogName(FW_LOG_CMD),
                    static_cast<int>(i), static_cast<int>(status));
      continue;
    }
    printer.print(
        "%s  dlb_valid_cnt = 0x%02x\n", text.c_str(),
        static_cast<unsigned>(ByteOrder::LE::get8(reply, entryOffset(i) + Body::kValidCount)));
  }
}

}  // namespace QrelFirewall
