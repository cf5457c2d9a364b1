// The common part of the two queries over a port's address sets (names,
// statistics): the kind, the count, and the start (names) or the clear flag
// (statistics); in the reply the number of entries returned and count
// entries.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

class CQrelFWCmdAddrSetListQuery : public CQrelFWCmd {
 public:
  using Layout = OperationCatalogue::AddrSetListQuery;

  uint32_t getMsgSize() const override { return Layout::kEntries + m_entrySize * m_count; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  uint32_t getCount() const { return m_count; }
  uint32_t entryOffset(uint32_t i) const { return Layout::kEntries + m_entrySize * i; }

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
