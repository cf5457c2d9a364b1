// CQrelFWProtocol: the protocol a rule matches, an IP protocol number (layer
// 3) or an ethertype (layer 2), or any protocol when not defined.  Its record
// is empty: the rule record carries the protocol in fields of its own.
#pragma once

#include "model/IQrelFWObject.h"
#include "model/ObjectArena.h"

namespace QrelFirewall {

class CQrelFWProtocol : public IQrelFWObject, public ArenaAllocated {
 public:
  // A negated protocol must be defined, else CUnsupportedException.
  CQrelFWProtocol(bool defined, uint16_t number, bool layer3, bool negate);

  uint32_t getMsgSize() const override { return 0; }
  uint32_t getType() const override;
  // "protocol"/"ethertype", then " any", a protocol name or number, or " 0x%04x".
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  bool isDefined() const { return m_defined != 0; }
  bool isLayer3() const { return m_layer3 != 0; }
  bool isNegated() const { return m_negate != 0; }
  uint16_t getNumber() const { return m_number; }

 private:
  uint16_t m_number;
  uint8_t m_layer3;
  uint8_t m_negate;
  uint8_t m_defined;
};

}  // namespace QrelFirewall
