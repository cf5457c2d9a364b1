/*
 * Implements source NAT to one owned address, and the two helpers that DNAT uses as well. One
 * decodes the address at the start of a record, the other trades an address range for an address
 * set reference. Text and record output are left to the address object.
 */
#include "model/QrelFWRuleActionSNAT.h"

#include <cstring>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWObjectType.h"
#include "model/StringConcatWarning.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWAddress* readNatAddress(const FWRuleAction_t* record) {
  FWAddress_t address;
  std::memcpy(address.raw, record->raw, sizeof address.raw);
  return CQrelFWAddress::newFromMsgBuf(&address);
}

CQrelFWAddress* swapNatAddressForSet(std::unique_ptr<CQrelFWAddress>& natAddress,
                                     const char* addrSetId) {
  // Checked before the type, so an id that is too long throws even when the address is no range.
  if (std::strlen(addrSetId) >= FWAddrSetID_t::kSize) throw CIDTooLongException(addrSetId);
  uint32_t type = natAddress->getType();
  if (type != FW_OBJ_ADDRESS_IPV4_RANGE && type != FW_OBJ_ADDRESS_IPV6_RANGE) return nullptr;
  FWAddrSetID_t id = {};
  // The last byte of the zeroed struct is never copied over, so the id stays terminated.
  std::strncpy(id.id, addrSetId, sizeof id.id - 1);
  // The reference is built first: a failed allocation must not lose the range.
  auto reference = std::make_unique<CQrelFWAddrSetID>(id.id, false);
  // Released before the assignment, which would otherwise delete the range the caller is about to
  // receive.
  CQrelFWAddress* old = natAddress.release();
  natAddress = std::move(reference);
  return old;
}

CQrelFWRuleActionSNAT::CQrelFWRuleActionSNAT(CQrelFWAddress* natAddress)
    : m_natAddress(natAddress) {}

CQrelFWRuleActionSNAT::CQrelFWRuleActionSNAT(const FWRuleAction_t* record)
    : m_natAddress(readNatAddress(record)) {}

CQrelFWRuleActionSNAT::~CQrelFWRuleActionSNAT() = default;

std::string CQrelFWRuleActionSNAT::targetText() const {
  return " " + m_natAddress->toString();
}

CQrelFWAddress* CQrelFWRuleActionSNAT::replaceNatAddress(const char* addrSetId) {
  return swapNatAddressForSet(m_natAddress, addrSetId);
}

void CQrelFWRuleActionSNAT::writeTarget(uint8_t* record) const {
  m_natAddress->toMessage(record, FWAddress_t::kSize, nullptr);
}

}  // namespace QrelFirewall
