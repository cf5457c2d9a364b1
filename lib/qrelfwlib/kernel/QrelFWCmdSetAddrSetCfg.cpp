/*
 * Carries one address-set setting to the kernel and words its two answers. The constructor copies
 * the caller's record, writeBody moves its fields to the offsets of the operation's body, and
 * parseReply chooses the text by the sub-command found in the reply, not by the one in m_cfg.
 */
#include "kernel/QrelFWCmdSetAddrSetCfg.h"

#include <cstring>

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

namespace {

// Three-way, unlike the kif value: 0 is unset, 1 enabled, and 2 or above disabled.
const char* tableStats(uint32_t state) {
  return state == 0 ? "unset" : state == 1 ? "enabled" : "disabled";
}

}  // namespace

CQrelFWCmdSetAddrSetCfg::CQrelFWCmdSetAddrSetCfg(const pyx_port_t* port, const FWAddrSetCfg_t* cfg)
    : CQrelFWCmdOf(port) {
  // A null record leaves m_cfg at its initial value, and the request is still built from it.
  if (cfg) m_cfg = *cfg;
}

bool CQrelFWCmdSetAddrSetCfg::writeBody(void* buf, uint32_t size, uint32_t* written,
                                        uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  uint8_t* body = static_cast<uint8_t*>(buf);
  ByteOrder::LE::put32(body, Body::kCommand, m_cfg.op());
  std::memcpy(body + Body::kName, m_cfg.raw + FWAddrSetCfg_t::kNameOffset, FWAddrSetID_t::kSize);
  ByteOrder::LE::put16(body, Body::kFamily, static_cast<uint16_t>(m_cfg.family()));
  std::memcpy(body + Body::kAddress, m_cfg.raw + FWAddrSetCfg_t::kAddressOffset,
              FWAddrSetCfg_t::kAddressSize);
  ByteOrder::LE::put32(body, Body::kFirst, m_cfg.first());
  ByteOrder::LE::put32(body, Body::kSecond, m_cfg.second());
  return true;
}

void CQrelFWCmdSetAddrSetCfg::parseReply(void* reply, uint32_t) {
  const uint32_t first = ByteOrder::LE::get32(reply, Body::kFirstAnswer);
  const uint32_t second = ByteOrder::LE::get32(reply, Body::kSecondAnswer);
  CQrelFWCmdReplyPrinter printer;
  switch (ByteOrder::LE::get32(reply, Body::kCommand)) {
    case FW_ADDRSET_CFG_DISPLAY:
      // An empty name in the reply means that no address set was named, so the table state is left
      // out.
      if (ByteOrder::LE::get8(reply, Body::kName) == 0)
        printer.print("kif stats = %s\n", first ? "enabled" : "disabled");
      else
        printer.print("kif stats = %s, table stats = %s", first ? "enabled" : "disabled",
                      tableStats(second));
      break;
    // Both valid-flag commands answer with the old value first and the new one second.
    case FW_ADDRSET_CFG_SET_VALID:
    case FW_ADDRSET_CFG_CLEAR_VALID:
      printer.print("kentry valid field changed from 0x%x to 0x%x\n", first, second);
      break;
    // Other sub-commands print nothing.
    default:
      break;
  }
}

}  // namespace QrelFirewall
