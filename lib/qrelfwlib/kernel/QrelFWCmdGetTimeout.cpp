/*
 * Asks the kernel for timeouts through a record of flags and values, and prints what it answers.
 * The constructors differ just in which flags they leave set in m_timeouts; writeBody sends that
 * record as it stands, and parseReply reads the reply in the same layout.
 */
#include "kernel/QrelFWCmdGetTimeout.h"

#include <cstring>

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilTimeout.h"

namespace QrelFirewall {

CQrelFWCmdGetTimeout::CQrelFWCmdGetTimeout(const pyx_port_t* port, const FWTimeout_t* timeouts)
    : CQrelFWCmdOf(port) {
  if (timeouts) m_timeouts = *timeouts;
}

CQrelFWCmdGetTimeout::CQrelFWCmdGetTimeout(const pyx_port_t* port, uint32_t index)
    : CQrelFWCmdOf(port) {
  // Valid indexes run from 0 to kCount - 1; the test comes first so that setIsSet does not get one
  // past the end.
  if (index >= FWTimeout_t::kCount) throw CInvalidTimeoutException(index);
  m_timeouts.setIsSet(index, true);
}

// Delegates to the index constructor, so the number found for the name passes the same range test.
CQrelFWCmdGetTimeout::CQrelFWCmdGetTimeout(const pyx_port_t* port, const char* name)
    : CQrelFWCmdGetTimeout(port, static_cast<uint32_t>(TimeoutIndexOfName(name))) {}

bool CQrelFWCmdGetTimeout::writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), 0, written)) return false;
  std::memcpy(buf, m_timeouts.raw, FWTimeout_t::kSize);
  return true;
}

void CQrelFWCmdGetTimeout::parseReply(void* reply, uint32_t) {
  // A separate record takes the answer, so the flags in m_timeouts stay as requested.
  FWTimeout_t answer;
  std::memcpy(answer.raw, reply, FWTimeout_t::kSize);
  CQrelFWCmdReplyPrinter printer;
  printer.print("Connection Timeouts:\n");
  for (uint32_t i = 0; i < FWTimeout_t::kCount; ++i)
    if (answer.isSet(i)) printer.print("   %-22s: %u\n", g_qrelfw_timeout_name[i], answer.value(i));
}

}  // namespace QrelFirewall
