/*
 * Asks for a port's spoofguard entry and prints the reply as text. writeBody sends a zeroed entry
 * with a count of 1; parseReply then prints the state, the addresses and the MAC in that order.
 * addressText renders one record at a time, so a record that cannot be rendered is logged as an
 * error without stopping the rest.
 */
#include "kernel/QrelFWCmdCheckSpoofGuard.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "model/QrelFWRecordRender.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWStatusText.h"

namespace QrelFirewall {

namespace {

// One address record as text into `text`; the status of the renderer.
FWStatus_t addressText(const void* reply, uint32_t index, char (&text)[128]) {
  using Body = OperationCatalogue::CheckSpoofGuard;
  // Records lie back to back from kRecords; the caller must keep index below the 256 the entry has
  // room for.
  const auto* record = reinterpret_cast<const FWAddress_t*>(
      static_cast<const uint8_t*>(reply) + Body::kRecords + FWAddress_t::kSize * index);
  return RenderAddresses(record, 1, text, sizeof text);
}

}  // namespace

bool CQrelFWCmdCheckSpoofGuard::writeBody(void* buf, uint32_t size, uint32_t* written,
                                          uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  ByteOrder::LE::put32(buf, Body::kCount, 1);
  return true;
}

void CQrelFWCmdCheckSpoofGuard::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print((ByteOrder::LE::get8(reply, Body::kFlags) & 1) ? "enabled : " : "disabled : ");
  // The entry has room for no more than 256 records.
  const uint32_t n = CmdBody::returned(reply, Body::kCount, kFWSpoofGuardMaxAddresses);
  char text[128];
  // Several addresses take a line each, the first one beside the state, and the MAC gets its own
  // line. A single address is followed by a comma and shares one line with the state and the MAC.
  if (n > 1) {
    for (uint32_t i = 0; i < n; ++i) {
      const FWStatus_t status = addressText(reply, i, text);
      if (status != FW_STATUS_OK) {
        LogError("[ERROR] Failed to parse %u ip address: %s\n\n", i, StatusText(status));
        continue;
      }
      printer.print("%s\n", text);
    }
  } else {
    const FWStatus_t status = addressText(reply, 0, text);
    if (status != FW_STATUS_OK)
      LogError("[ERROR] Failed to parse ip address: %s\n\n", StatusText(status));
    else
      printer.print("%s, ", text);
  }
  const uint8_t* mac = static_cast<const uint8_t*>(reply) + Body::kMac;
  printer.print("MAC = %02x:%02x:%02x:%02x:%02x:%02x\n", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
}

}  // namespace QrelFirewall
