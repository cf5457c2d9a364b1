/*
 * Names the port in the text and prepares the fixed-size body; nothing is stored after begin(), so
 * its result is returned directly.
 */
#include "kernel/QrelFWCmdDestroyAllAddrSet.h"

#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

std::string CQrelFWCmdDestroyAllAddrSet::toString() const {
  return "destroy all addrset" + portToString("of");
}

bool CQrelFWCmdDestroyAllAddrSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                            uint32_t) const {
  return CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written);
}

}  // namespace QrelFirewall
