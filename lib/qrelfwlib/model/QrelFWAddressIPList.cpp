/*
 * Builds a non-negated list of kind FW_ADDRSET_TYPE_IP from count records, handing readRecords a
 * filter that accepts record types up to FW_OBJ_ADDRESS_IPV6_CIDR.
 */
#include "model/QrelFWAddressIPList.h"

#include "model/QrelFWObjectType.h"

namespace QrelFirewall {

CQrelFWAddressIPList::CQrelFWAddressIPList(FWAddrSetID_t id, const FWAddress_t* addrs,
                                           uint32_t count)
    : CQrelFWAddressList(id, false) {
  m_kind = FW_ADDRSET_TYPE_IP;
  readRecords(addrs, count, [](uint32_t t) { return t <= FW_OBJ_ADDRESS_IPV6_CIDR; });
}

uint32_t CQrelFWAddressIPList::getType() const {
  return FW_OBJ_ADDRESS_IP_LIST;
}

}  // namespace QrelFirewall
