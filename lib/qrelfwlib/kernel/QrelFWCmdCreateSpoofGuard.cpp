/*
 * Checks, sizes and writes a spoofguard entry made of a MAC and address records. checked() runs
 * during construction, so the later methods can rely on a non-null address object of a supported
 * kind. getMsgSize() sets the size that writeBody() then keeps to.
 */
#include "kernel/QrelFWCmdCreateSpoofGuard.h"

#include "kernel/QrelFWCmdBody.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// The address object when the kernel's entry can hold it; throws otherwise.
CQrelFWAddress* checked(CQrelFWAddress* addresses) {
  if (addresses == nullptr)
    throw CUnsupportedException(FW_STATUS_INVALID_ARGUMENT, "spoofguard addresses not specified");
  const uint32_t type = addresses->getType();
  if (type != FW_OBJ_ADDRESS_LIST && type != FW_OBJ_ADDRSET_ID)
    throw CUnsupportedException("unsupported address type", type);
  // The type test makes the downcast valid; an address-set reference has no member count to check.
  if (type == FW_OBJ_ADDRESS_LIST)
    CQrelFWCmdCreateSpoofGuard::checkAddressCount(
        static_cast<CQrelFWAddressList*>(addresses)->getCount());
  return addresses;
}

}  // namespace

void CQrelFWCmdCreateSpoofGuard::checkAddressCount(uint32_t count) {
  if (count > kFWSpoofGuardMaxAddresses)
    throw CUnsupportedException("too many spoofguard addresses: ", count);
}

// checked() throws before either unique_ptr has taken its pointer, which is why a refused
// construction leaves both objects with the caller.
CQrelFWCmdCreateSpoofGuard::CQrelFWCmdCreateSpoofGuard(const pyx_port_t* port,
                                                       CQrelFWAddress* addresses,
                                                       CQrelFWAddressEther* mac)
    : CQrelFWCmdOf(port), m_addresses(checked(addresses)), m_mac(mac) {}

uint32_t CQrelFWCmdCreateSpoofGuard::getMsgSize() const {
  // The kernel reads at least one record.
  const uint32_t records = m_addresses->getMsgSize();
  // Three 40-byte records need 120 bytes, while an empty list still reserves 40.
  return kBodySize + (records > Body::kEntrySize ? records : uint32_t{Body::kEntrySize});
}

std::string CQrelFWCmdCreateSpoofGuard::toString() const {
  return "create spoofguard with " + m_addresses->toString() + " and " +
         (m_mac ? m_mac->toString() : std::string());
}

bool CQrelFWCmdCreateSpoofGuard::writeBody(void* buf, uint32_t size, uint32_t* written,
                                           uint32_t) const {
  const uint32_t total = getMsgSize();
  if (!CmdBody::begin(buf, size, total, total, written)) return false;
  // Without a MAC object, six zero bytes are written.
  fw_ether_t mac{};
  if (m_mac) m_mac->getMacAddress(&mac);
  std::memcpy(static_cast<uint8_t*>(buf) + Body::kMac, mac.octet, sizeof mac);
  uint32_t records = 0;
  // The limit is total, not size, so records cannot run past the message even in a larger buffer.
  if (!m_addresses->toMessage(static_cast<uint8_t*>(buf) + Body::kRecords, total - Body::kRecords,
                              &records))
    return false;
  // Counts the records really written, not the room reserved for them.
  ByteOrder::LE::put32(buf, Body::kCount, records / Body::kEntrySize);
  return true;
}

}  // namespace QrelFirewall
