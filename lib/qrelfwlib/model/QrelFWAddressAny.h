// CQrelFWAddressAny: the "any" address.  Never negated in text; its record
// carries the type only (the flags byte is left as it is found).
#pragma once

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressAny : public CQrelFWAddress {
 public:
  CQrelFWAddressAny() : CQrelFWAddress(false) {}
  explicit CQrelFWAddressAny(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override { return "any"; }
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

 protected:
  void writePayload(uint8_t*) const override {}
  bool comparePayload(const CQrelFWAddress*) const override { return false; }
};

}  // namespace QrelFirewall
