/*
 * Reads a MAC set from records of single Ethernet addresses (type 7); range and mask records (8
 * and 9) throw here, although add accepts those types.
 */
#include "model/QrelFWAddressMACList.h"

#include "model/QrelFWObjectType.h"

namespace QrelFirewall {

CQrelFWAddressMACList::CQrelFWAddressMACList(FWAddrSetID_t id, const FWAddress_t* addrs,
                                             uint32_t count)
    : CQrelFWAddressList(id, false) {
  m_kind = FW_ADDRSET_TYPE_MAC;
  readRecords(addrs, count, [](uint32_t t) { return t == FW_OBJ_ADDRESS_ETHER; });
}

uint32_t CQrelFWAddressMACList::getType() const {
  return FW_OBJ_ADDRESS_MAC_LIST;
}

}  // namespace QrelFirewall
