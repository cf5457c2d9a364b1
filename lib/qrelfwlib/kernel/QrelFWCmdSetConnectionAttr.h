// Attaches attributes to one connection: the kernel's result in the reply,
// a word, the 40-byte connection, the number of attributes and their bytes,
// then the attribute area.  The command outlives its evaluations:
// attributes may be added between them, and each evaluation sends the
// current set.
#pragma once

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWAttribute.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdSetConnectionAttr : public CQrelFWCmdOf<OperationCatalogue::SetConnectionAttr> {
 public:
  // A null connection throws CUnsupportedException.
  CQrelFWCmdSetConnectionAttr(const pyx_port_t* port, const FWConnection_t* connection,
                              uint32_t word);

  uint32_t getMsgSize() const override { return kBodySize + m_attributes.getMsgSize(); }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

  void addAttrUINT64(uint32_t id, uint32_t op, uint64_t value) {
    m_attributes.addUINT64(id, op, value);
  }
  void addAttrINT64(uint32_t id, uint32_t op, int64_t value) {
    m_attributes.addINT64(id, op, value);
  }
  void addAttrSTR(uint32_t id, const char* text, uint16_t length) {
    m_attributes.addSTR(id, text, length);
  }

 private:
  FWConnection_t m_connection;
  uint32_t m_word;
  CQrelFWAttribute m_attributes;
};

}  // namespace QrelFirewall
