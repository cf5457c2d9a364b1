// The common part of the two queries over a port's address sets (names,
// statistics):
//    0 u32 bits 0-3 the kind   4 u32 count   8 u32 start (names) or clear flag
//      (statistics)   12 u32 entries returned (reply)   16 count entries (reply)
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdAddrSetListQuery : public CQrelFWCmd {
 public:
  static constexpr size_t kReplyReturned = 12;
  static constexpr uint32_t kHeaderSize = 16;  // where the entries start

  uint32_t getMsgSize() const override { return kHeaderSize + m_entrySize * m_count; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  uint32_t getCount() const { return m_count; }
  uint32_t entryOffset(uint32_t i) const { return kHeaderSize + m_entrySize * i; }

 protected:
  // A kind above 3 throws CInvalidAddrSetTypeException; a count whose body
  // does not fit in 32 bits CIntegerOverflowException with `overflowText`.
  CQrelFWCmdAddrSetListQuery(const pyx_port_t* port, FWAddrSetType_t type, uint32_t count,
                             uint32_t word, uint32_t entrySize, const char* overflowText);

  FWAddrSetType_t m_type;
  uint32_t m_count;
  uint32_t m_word;
  uint32_t m_entrySize;
};

}  // namespace QrelFirewall
