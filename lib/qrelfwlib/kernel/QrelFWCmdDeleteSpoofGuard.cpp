/*
 * Writes the delete request, copying the MAC into its field only when one is held; a missing MAC
 * is no error and leaves the field as begin() prepared it.
 */
#include "kernel/QrelFWCmdDeleteSpoofGuard.h"

#include <cstring>

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

bool CQrelFWCmdDeleteSpoofGuard::writeBody(void* buf, uint32_t size, uint32_t* written,
                                           uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  fw_ether_t mac{};
  if (m_mac) {
    m_mac->getMacAddress(&mac);
    std::memcpy(static_cast<uint8_t*>(buf) + Body::kMac, mac.octet, sizeof mac);
  }
  return true;
}

}  // namespace QrelFirewall
