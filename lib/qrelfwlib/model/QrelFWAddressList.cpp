/*
 * Builds an address set, one address at a time through add or in bulk from records through
 * newAddressList, and writes it back as records or text. Both ways keep the IPv6 flag and the
 * arena flag in step with the members. They check types differently: add judges an address by the
 * kind fixed so far, while readRecords relies on the test its caller passes in.
 */
#include "model/QrelFWAddressList.h"

#include <cstring>

#include "model/QrelFWAddressIPList.h"
#include "model/QrelFWAddressMACList.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Relies on ids 1 to 6 being contiguous in FWObjectType. "Any" (0) falls outside, so add takes it
// only while the set has no kind yet.
bool isIPType(uint32_t t) {
  return t >= FW_OBJ_ADDRESS_IPV4 && t <= FW_OBJ_ADDRESS_IPV6_CIDR;
}

bool isMACType(uint32_t t) {
  return t >= FW_OBJ_ADDRESS_ETHER && t <= FW_OBJ_ADDRESS_ETHER_MASK;
}

bool isIPv6Type(uint32_t t) {
  return t == FW_OBJ_ADDRESS_IPV6 || t == FW_OBJ_ADDRESS_IPV6_RANGE ||
         t == FW_OBJ_ADDRESS_IPV6_CIDR;
}

}  // namespace

CQrelFWAddressList::CQrelFWAddressList()
    : CQrelFWAddress(false), m_id(), m_hasIPv6(0), m_kind(FW_ADDRSET_TYPE_NONE) {}

CQrelFWAddressList::CQrelFWAddressList(FWAddrSetID_t id, bool negate)
    : CQrelFWAddress(negate), m_id(id), m_hasIPv6(0), m_kind(FW_ADDRSET_TYPE_NONE) {}

// One member from outside an arena causes all of them to be deleted through their unique_ptr. Only
// while the flag still holds are the pointers dropped without running destructors.
CQrelFWAddressList::~CQrelFWAddressList() {
  if (!m_membersReleasedWithArena) return;
  for (auto& member : m_members) static_cast<void>(member.release());
}

bool CQrelFWAddressList::releasedWithArena() const {
  return CQrelFWAddress::releasedWithArena() && m_membersReleasedWithArena &&
         StorageMadeInArena(m_members);
}

uint32_t CQrelFWAddressList::getMsgSize() const {
  // Multiplied in 64 bits so that it cannot wrap before the test: 107,374,182 members of 40 bytes
  // give 4,294,967,280 and fit, one more throws.
  uint64_t size = static_cast<uint64_t>(m_members.size()) * FWAddress_t::kSize;
  if (size > UINT32_MAX) {
    throw CIntegerOverflowException("too many addresses", static_cast<int>(m_members.size()));
  }
  return static_cast<uint32_t>(size);
}

uint32_t CQrelFWAddressList::getType() const {
  return FW_OBJ_ADDRESS_LIST;
}

std::string CQrelFWAddressList::listText() const {
  std::string text = "{";
  // strnlen bounds the read, since an id that fills its whole array has no closing NUL.
  text.append(m_id.id, strnlen(m_id.id, sizeof m_id.id));
  for (size_t i = 0; i < m_members.size(); ++i) {
    if (i) text += ", ";
    text += m_members[i]->toString();
  }
  return text + "}";
}

std::string CQrelFWAddressList::toString() const {
  return notPrefix() + listText();
}

bool CQrelFWAddressList::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (getMsgSize() > size) return false;
  // Set after the size test, so a buffer that is too short leaves *written untouched. If a member
  // fails later, it holds the bytes of the members before it.
  if (written) *written = 0;
  uint8_t* at = static_cast<uint8_t*>(buf);
  for (const auto& member : m_members) {
    uint32_t n = 0;
    if (!member->toMessage(at, size, &n)) return false;
    at += n;
    size -= n;
    if (written) *written += n;
  }
  return true;
}

bool CQrelFWAddressList::compare(const CQrelFWAddress* other) const {
  // getType is virtual, so a MAC list (13) sorts before a plain list (83) instead of throwing.
  if (getType() == other->getType()) throw CInvalidAddressException("compare address two sets");
  return getType() < other->getType();
}

bool CQrelFWAddressList::comparePayload(const CQrelFWAddress*) const {
  throw CInvalidAddressException("compare address two sets");
}

bool CQrelFWAddressList::add(CQrelFWAddress* addr) {
  uint32_t t = addr->getType();
  if (m_kind == FW_ADDRSET_TYPE_IP && !isIPType(t)) {
    Log(LOG_WARNING, "[WARN] cannot add non-IP address of type %d into an IP set\n", t);
    return false;
  }
  if (m_kind == FW_ADDRSET_TYPE_MAC && !isMACType(t)) {
    Log(LOG_WARNING, "[WARN] cannot add non-MAC address of type %d into a MAC set\n", t);
    return false;
  }
  if (m_kind == FW_ADDRSET_TYPE_NONE) {
    if (isIPType(t)) {
      m_kind = FW_ADDRSET_TYPE_IP;
    } else if (isMACType(t)) {
      m_kind = FW_ADDRSET_TYPE_MAC;
    } else if (t != FW_OBJ_ADDRESS_ANY) {
      Log(LOG_WARNING, "[WARN] cannot add address of unsupported type %d\n", t);
      return false;
    }
  }
  m_members.emplace_back(addr);
  if (!addr->releasedWithArena()) m_membersReleasedWithArena = false;
  if (isIPv6Type(t)) m_hasIPv6 = 1;
  return true;
}

void CQrelFWAddressList::readRecords(const FWAddress_t* addrs, uint32_t count,
                                     bool (*accepts)(uint32_t type)) {
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CQrelFWAddress> member(CQrelFWAddress::newFromMsgBuf(&addrs[i]));
    uint32_t t = member->getType();
    if (!accepts(t)) throw CInvalidAddressException(member->toString().c_str());
    // Records read back keep telling the address-set commands about IPv6 members.
    if (isIPv6Type(t)) m_hasIPv6 = 1;
    // Cleared before the member joins the list, so that if a later record throws, the destructor
    // still deletes the members read so far.
    if (!member->releasedWithArena()) m_membersReleasedWithArena = false;
    m_members.push_back(std::move(member));
  }
}

CQrelFWAddressList* CQrelFWAddressList::newAddressList(FWAddrSetType_t kind, FWAddrSetID_t id,
                                                       const FWAddress_t* addrs, uint32_t count) {
  if (kind == FW_ADDRSET_TYPE_IP) return new CQrelFWAddressIPList(id, addrs, count);
  if (kind == FW_ADDRSET_TYPE_MAC) return new CQrelFWAddressMACList(id, addrs, count);
  throw CInvalidAddressException("unknown address type", static_cast<int>(kind));
}

}  // namespace QrelFirewall
