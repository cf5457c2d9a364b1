/*
 * Sends a list of connection records behind a count. Both constructors end with a non-null m_list,
 * filled from an array or given by the caller, and the size, the text and the body are all taken
 * from it.
 */
#include "kernel/QrelFWCmdSetConnectionByList.h"

#include "kernel/QrelFWCmdBody.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWCmdSetConnectionByList::CQrelFWCmdSetConnectionByList(const pyx_port_t* port, uint32_t count,
                                                             const FWConnection_t* records)
    : CQrelFWCmdOf(port), m_list(new CQrelFWConnectionList) {
  // Tested before the loop, so a count too large for a body throws before a record is copied.
  if (!CmdBody::fits(count, Body::kEntrySize, Body::kRecords))
    throw CIntegerOverflowException("number of connections", static_cast<int>(count));
  // The list gets its own copies. A null array adds nothing, whatever the count says.
  for (uint32_t i = 0; records && i < count; ++i) m_list->add(new FWConnection_t(records[i]));
}

// An empty list stands in for a null one, so the other methods use m_list without a test.
CQrelFWCmdSetConnectionByList::CQrelFWCmdSetConnectionByList(const pyx_port_t* port,
                                                             CQrelFWConnectionList* list)
    : CQrelFWCmdOf(port), m_list(list ? list : new CQrelFWConnectionList) {}

uint32_t CQrelFWCmdSetConnectionByList::getMsgSize() const {
  return kBodySize + m_list->getMsgSize();
}

std::string CQrelFWCmdSetConnectionByList::toString() const {
  return "set connection " + portToString("of") + " with " + m_list->toString();
}

bool CQrelFWCmdSetConnectionByList::writeBody(void* buf, uint32_t size, uint32_t* written,
                                              uint32_t) const {
  const uint32_t total = getMsgSize();
  if (!CmdBody::begin(buf, size, total, total, written)) return false;
  // The count comes from the list, not from the constructor's argument, so it agrees with the
  // records written after it.
  ByteOrder::LE::put32(buf, Body::kCount, m_list->getCount());
  uint32_t records = 0;
  return m_list->toMessage(static_cast<uint8_t*>(buf) + Body::kRecords, total - Body::kRecords,
                           &records);
}

}  // namespace QrelFirewall
