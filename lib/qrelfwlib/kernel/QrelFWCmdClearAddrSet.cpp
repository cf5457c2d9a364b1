/*
 * Builds the request that empties one address set, and its command text. The request carries the
 * name's whole fixed-width field, while the text stops at its first NUL.
 */
#include "kernel/QrelFWCmdClearAddrSet.h"

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

std::string CQrelFWCmdClearAddrSet::toString() const {
  return "delete all from addrset " + CmdBody::name(m_id.id, 0, FWAddrSetID_t::kSize) +
         portToString("of");
}

bool CQrelFWCmdClearAddrSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                       uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  std::memcpy(buf, m_id.id, FWAddrSetID_t::kSize);
  return true;
}

}  // namespace QrelFirewall
