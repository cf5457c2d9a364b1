// The common part of the per-address queries of one address set (addresses,
// addresses with valid counts, address statistics): the name, the count and
// the start; in the reply the number of entries returned and count entries
// of the query's size after the query's header.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

class CQrelFWCmdReplyPrinter;

class CQrelFWCmdAddrSetQuery : public CQrelFWCmd {
 public:
  using Layout = OperationCatalogue::AddrSetQuery;

  uint32_t getMsgSize() const override { return m_headerSize + m_entrySize * m_count; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  uint32_t getCount() const { return m_count; }
  uint32_t entryOffset(uint32_t i) const { return m_headerSize + m_entrySize * i; }

 protected:
  // count * entrySize + headerSize beyond 32 bits throws CIntegerOverflowException.
  CQrelFWCmdAddrSetQuery(const pyx_port_t* port, FWAddrSetID_t id, uint32_t count, uint32_t start,
                         uint32_t headerSize, uint32_t entrySize);

  // "describe ... of addrset ".
  virtual std::string textPrefix() const = 0;
  // The statistics query's clear flag at 48; nothing for the others.
  virtual void writeExtra(void*) const {}
  // The entries the reply returns (its count at `countOffset`), never more
  // than were asked for; the debug line names `what`.
  uint32_t returnedEntries(const void* reply, uint32_t countOffset, CQrelFWCmdReplyPrinter& printer,
                           const char* what) const;

  FWAddrSetID_t m_id;
  uint32_t m_count;
  uint32_t m_start;
  uint32_t m_headerSize;
  uint32_t m_entrySize;
};

}  // namespace QrelFirewall
