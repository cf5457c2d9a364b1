// CQrelFWAddressIPList: an address list fixed to IP members (record types
// 0-6); text "ip " + the list text.
#pragma once

#include "model/QrelFWAddressList.h"

namespace QrelFirewall {

class CQrelFWAddressIPList : public CQrelFWAddressList {
 public:
  CQrelFWAddressIPList(FWAddrSetID_t id, const FWAddress_t* addrs, uint32_t count);

  uint32_t getType() const override;
  std::string toString() const override { return notPrefix() + "ip " + listText(); }
};

}  // namespace QrelFirewall
