/*
 * Writes the common part of an address record, orders addresses, and builds the matching address
 * class from a record or from text. Writing and ordering start here and end in the class's own
 * writePayload and comparePayload. Reading looks the type code up in a table and calls that
 * class's record constructor. The objects built are allocated with new and belong to the caller.
 */
#include "model/QrelFWAddress.h"

#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "model/KindTable.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressEtherMask.h"
#include "model/QrelFWAddressEtherRange.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWAddressIPv6CIDR.h"
#include "model/QrelFWAddressIPv6Range.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Gives the record constructors one common signature, so the table can hold plain function
// pointers. What a constructor throws passes through to the caller of newFromMsgBuf.
template <class Address>
CQrelFWAddress* readAs(const FWAddress_t* record) {
  return new Address(record);
}

// The address classes by the type their records carry.
struct AddressKind {
  uint16_t code;
  CQrelFWAddress* (*read)(const FWAddress_t* record);
};

// FindKind scans the rows, so their order does not matter. A record type without a row here can be
// written but not read back.
constexpr AddressKind kAddressKinds[] = {
    {FW_OBJ_ADDRESS_ANY, readAs<CQrelFWAddressAny>},
    {FW_OBJ_ADDRESS_IPV4, readAs<CQrelFWAddressIPv4>},
    {FW_OBJ_ADDRESS_IPV6, readAs<CQrelFWAddressIPv6>},
    {FW_OBJ_ADDRESS_IPV4_RANGE, readAs<CQrelFWAddressIPv4Range>},
    {FW_OBJ_ADDRESS_IPV6_RANGE, readAs<CQrelFWAddressIPv6Range>},
    {FW_OBJ_ADDRESS_IPV4_CIDR, readAs<CQrelFWAddressIPv4CIDR>},
    {FW_OBJ_ADDRESS_IPV6_CIDR, readAs<CQrelFWAddressIPv6CIDR>},
    {FW_OBJ_ADDRESS_ETHER, readAs<CQrelFWAddressEther>},
    // Rules carry MAC ranges to the kernel; they must read back to be shown.
    {FW_OBJ_ADDRESS_ETHER_RANGE, readAs<CQrelFWAddressEtherRange>},
    {FW_OBJ_ADDRESS_ETHER_MASK, readAs<CQrelFWAddressEtherMask>},
    {FW_OBJ_ADDRSET_ID, readAs<CQrelFWAddrSetID>},
};

}  // namespace

bool CQrelFWAddress::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (size < getMsgSize()) return false;
  uint8_t* record = static_cast<uint8_t*>(buf);
  ByteOrder::LE::put16(record, kTypeOffset, static_cast<uint16_t>(getType()));
  uint8_t flags = ByteOrder::LE::get8(record, kFlagsOffset);
  // Replaces bit 0 and keeps the rest: a byte of 0x82 becomes 0x83 for a negated address, and 0x83
  // becomes 0x82 for a plain one. The kept bits come from the caller's buffer, so its flags byte
  // must be set beforehand.
  flags = static_cast<uint8_t>((flags & ~kFlagNegate) | (m_negate ? kFlagNegate : 0));
  ByteOrder::LE::put8(record, kFlagsOffset, flags);
  writePayload(record);
  if (written) *written = getMsgSize();
  return true;
}

bool CQrelFWAddress::compare(const CQrelFWAddress* other) const {
  // This test has to come first: comparePayload casts `other` to its own class and relies on the
  // types being equal.
  if (getType() != other->getType()) return getType() < other->getType();
  if (m_negate != other->m_negate) return m_negate < other->m_negate;
  return comparePayload(other);
}

bool CQrelFWAddress::recordNegated(const FWAddress_t* record) {
  return (ByteOrder::LE::get8(record->raw, kFlagsOffset) & kFlagNegate) != 0;
}

const char* CQrelFWAddress::recordTypeName(uint32_t type) {
  // Indexed by the type code, so the order must follow the codes: 5 gives "ipv4/cidr". Type 10
  // needs its name although no class reads it, because the debug line is logged before the lookup.
  static const char* const names[] = {"any",         "ipv4",       "ipv6",      "ipv4 range",
                                      "ipv6 range",  "ipv4/cidr",  "ipv6/cidr", "ether",
                                      "ether range", "ether/mask", "vnic",      "addrset"};
  return type < sizeof names / sizeof names[0] ? names[type] : "unknown";
}

CQrelFWAddress* CQrelFWAddress::newFromMsgBuf(const FWAddress_t* record) {
  uint16_t type = ByteOrder::LE::get16(record->raw, kTypeOffset);
  if (LogLevel(FW_LOG_ADDRESS) > 1) {
    Log(LOG_DEBUG, "[DEBUG(%s)] %s: address type is %s\n", LogName(FW_LOG_ADDRESS), "newFromMsgBuf",
        recordTypeName(type));
  }
  // No class stands for vnic addresses (10).
  const AddressKind* kind = FindKind(kAddressKinds, type);
  if (kind == nullptr) throw CInvalidAddressException("unknown address type", type);
  return kind->read(record);
}

CQrelFWAddress* CQrelFWAddress::newFromMsgBuf(const void* buf, uint32_t size, uint32_t* consumed) {
  *consumed = 0;
  // A caller can walk a buffer by adding up *consumed: 100 bytes give two records, then the 20
  // left over return null.
  if (size < FWAddress_t::kSize) return nullptr;
  FWAddress_t record;
  // Copying gives the reader a proper FWAddress_t whatever the alignment of `buf`. As *consumed is
  // set before the read, it is 40 even when the record is refused with an exception.
  std::memcpy(record.raw, buf, sizeof record.raw);
  *consumed = FWAddress_t::kSize;
  return newFromMsgBuf(&record);
}

CQrelFWAddress* CQrelFWAddress::newFromString(FWAddrSetType_t kind, const char* text) {
  if (kind == FW_ADDRSET_TYPE_IP) {
    if (LogLevel(FW_LOG_ADDRESS) > 1) {
      Log(LOG_DEBUG, "[DEBUG(%s)] creating ip address from %s\n", LogName(FW_LOG_ADDRESS), text);
    }
    bool dash = std::strchr(text, '-') != nullptr;
    bool slash = std::strchr(text, '/') != nullptr;
    if (std::strchr(text, ':')) {
      if (dash) return new CQrelFWAddressIPv6Range(text, false);
      if (slash) return new CQrelFWAddressIPv6CIDR(text, false);
      return new CQrelFWAddressIPv6(text, false);
    }
    if (dash) return new CQrelFWAddressIPv4Range(text, false);
    if (slash) return new CQrelFWAddressIPv4CIDR(text, false);
    return new CQrelFWAddressIPv4(text, false);
  }
  if (kind == FW_ADDRSET_TYPE_MAC) {
    if (LogLevel(FW_LOG_ADDRESS) > 1) {
      Log(LOG_DEBUG, "[DEBUG(%s)] creating mac address from %s\n", LogName(FW_LOG_ADDRESS), text);
    }
    // MAC text has no range form here; without a slash, text with a dash goes to
    // CQrelFWAddressEther like any other.
    if (std::strchr(text, '/')) return new CQrelFWAddressEtherMask(text);
    return new CQrelFWAddressEther(text, false);
  }
  throw CUnsupportedException("unsupported address set type", static_cast<unsigned>(kind));
}

}  // namespace QrelFirewall
