/*
 * Collects timeout values together with their set flags in one FWTimeout_t and copies that record
 * out as the request body. Values come from a whole table or one at a time through setTimeout.
 */
#include "kernel/QrelFWCmdSetTimeout.h"

#include <cstring>

#include "kernel/QrelFWCmdBody.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilTimeout.h"

namespace QrelFirewall {

CQrelFWCmdSetTimeout::CQrelFWCmdSetTimeout(const pyx_port_t* port, const FWTimeout_t* timeouts)
    : CQrelFWCmdOf(port) {
  // A null table is accepted and leaves the member as its initialiser made it.
  if (timeouts) m_timeouts = *timeouts;
}

CQrelFWCmdSetTimeout::CQrelFWCmdSetTimeout(const pyx_port_t* port, const char* name, uint32_t value)
    : CQrelFWCmdOf(port) {
  // The cast makes a negative index a huge unsigned one, which setTimeout's range check rejects.
  setTimeout(static_cast<uint32_t>(TimeoutIndexOfName(name)), value);
}

void CQrelFWCmdSetTimeout::setTimeout(uint32_t index, uint32_t value) {
  // Checked before either write, so a refused index changes nothing.
  if (index >= FWTimeout_t::kCount) throw CInvalidTimeoutException(index);
  m_timeouts.setValue(index, value);
  m_timeouts.setIsSet(index, true);
}

bool CQrelFWCmdSetTimeout::writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), 0, written)) return false;
  std::memcpy(buf, m_timeouts.raw, FWTimeout_t::kSize);
  return true;
}

}  // namespace QrelFirewall
