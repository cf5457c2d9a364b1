/*
 * Builds the request for one address set's entries, its command text, and the count of entries
 * that may be read from the reply. The subclass gives the header and entry sizes, the start of the
 * text and, through writeExtra, further request fields. The same m_count sizes the body and later
 * caps what is read back.
 */
#include "kernel/QrelFWCmdAddrSetQuery.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFWCmdAddrSetQuery::CQrelFWCmdAddrSetQuery(const pyx_port_t* port, FWAddrSetID_t id,
                                               uint32_t count, uint32_t start, uint32_t headerSize,
                                               uint32_t entrySize)
    : CQrelFWCmd(port),
      m_id(id),
      m_count(count),
      m_start(start),
      m_headerSize(headerSize),
      m_entrySize(entrySize) {
  // Checked in 64 bits here because getMsgSize and entryOffset work in 32 bits and would wrap
  // without notice.
  if (!CmdBody::fits(count, entrySize, headerSize))
    throw CIntegerOverflowException("invalid number of addresses", static_cast<int>(count));
}

std::string CQrelFWCmdAddrSetQuery::toString() const {
  return textPrefix() + CmdBody::name(m_id.id, 0, FWAddrSetID_t::kSize) + portToString("of") +
         CmdBody::fromText(m_start);
}

bool CQrelFWCmdAddrSetQuery::writeBody(void* buf, uint32_t size, uint32_t* written,
                                       uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  std::memcpy(static_cast<uint8_t*>(buf) + Layout::kName, m_id.id, FWAddrSetID_t::kSize);
  ByteOrder::LE::put32(buf, Layout::kCount, m_count);
  ByteOrder::LE::put32(buf, Layout::kStart, m_start);
  // Must come after begin, which zeroes the whole body and would wipe an extra field written
  // earlier.
  writeExtra(buf);
  return true;
}

// The debug line shows the kernel's count as it came, the result is capped: asked for 10 and told
// 12, it logs 12 and returns 10.
uint32_t CQrelFWCmdAddrSetQuery::returnedEntries(const void* reply, uint32_t countOffset,
                                                 CQrelFWCmdReplyPrinter& printer,
                                                 const char* what) const {
  printer.debug("[DEBUG(%s)] retrieved %d %s of addrset %s\n", LogName(FW_LOG_CMD),
                static_cast<int>(ByteOrder::LE::get32(reply, countOffset)), what,
                CmdBody::name(reply, Layout::kName, FWAddrSetID_t::kSize).c_str());
  return CmdBody::returned(reply, countOffset, m_count);
}

}  // namespace QrelFirewall
