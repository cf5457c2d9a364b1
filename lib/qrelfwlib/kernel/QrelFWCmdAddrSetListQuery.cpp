/*
 * Checks and writes the request shared by the queries over a port's address sets. The constructor
 * refuses a bad kind or count, so writeBody can rely on getMsgSize and zeroes the whole body,
 * entries included, before setting the three words.
 */
#include "kernel/QrelFWCmdAddrSetListQuery.h"

#include "kernel/QrelFWCmdBody.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWCmdAddrSetListQuery::CQrelFWCmdAddrSetListQuery(const pyx_port_t* port, FWAddrSetType_t type,
                                                       uint32_t count, uint32_t word,
                                                       uint32_t entrySize, const char* overflowText)
    : CQrelFWCmd(port), m_type(type), m_count(count), m_word(word), m_entrySize(entrySize) {
  if (type > 3) throw CInvalidAddrSetTypeException(static_cast<int>(type));
  // getMsgSize multiplies in 32 bits: with 40-byte entries, a count of 107374183 would wrap to 24
  // bytes.
  if (!CmdBody::fits(count, entrySize, Layout::kEntries))
    throw CIntegerOverflowException(overflowText, static_cast<int>(count));
}

bool CQrelFWCmdAddrSetListQuery::writeBody(void* buf, uint32_t size, uint32_t* written,
                                           uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  ByteOrder::LE::put32(buf, Layout::kKind, m_type & 0xF);
  ByteOrder::LE::put32(buf, Layout::kCount, m_count);
  ByteOrder::LE::put32(buf, Layout::kWord, m_word);
  return true;
}

}  // namespace QrelFirewall
