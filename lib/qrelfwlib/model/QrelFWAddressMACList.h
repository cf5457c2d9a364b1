// CQrelFWAddressMACList: an address list fixed to MAC members (record type 7);
// text "mac " + the list text.
#pragma once

#include "model/QrelFWAddressList.h"

namespace QrelFirewall {

class CQrelFWAddressMACList : public CQrelFWAddressList {
 public:
  CQrelFWAddressMACList(FWAddrSetID_t id, const FWAddress_t* addrs, uint32_t count);

  uint32_t getType() const override;
  std::string toString() const override { return notPrefix() + "mac " + listText(); }
};

}  // namespace QrelFirewall
