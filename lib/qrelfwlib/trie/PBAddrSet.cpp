/*
 * Sizes, builds and orders the records that the configuration's ordered sets hold. PBAddressLess
 * settles the type first and then has PBAddressPayloadBytes limit the comparison, so bytes beyond
 * what a type uses cannot make two equal addresses differ.
 */
#include "trie/PBAddrSet.h"

#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddress.h"

namespace QrelFirewall {

size_t PBAddressPayloadBytes(uint16_t type) {
  switch (type) {
    case FW_ADDR_IPV4:
      return 4;
    case FW_ADDR_IPV6:
      return 16;
    case FW_ADDR_IPV4_RANGE:
      return 8;
    case FW_ADDR_IPV6_RANGE:
      return 32;
    case FW_ADDR_IPV4_CIDR:
      return 5;
    case FW_ADDR_IPV6_CIDR:
      return 17;
    case FW_ADDR_ETHER:
      return 6;
    case FW_ADDR_ETHER_RANGE:
    case FW_ADDR_ETHER_MASK:
      return 12;
    default:
      return FWAddress_t::kPayloadSize;
  }
}

FWAddress_t PBAddressRecord(uint32_t kind, const std::string& text) {
  std::unique_ptr<CQrelFWAddress> address(CQrelFWAddress::newFromString(kind, text.c_str()));
  FWAddress_t record{};
  uint32_t written = 0;
  address->toMessage(record.raw, sizeof record.raw, &written);
  return record;
}

bool PBAddressLess::operator()(const FWAddress_t& a, const FWAddress_t& b) const {
  if (a.type() != b.type()) return a.type() < b.type();
  // A set's name is text, so the comparison ends at its NUL and whatever follows is ignored; the
  // limit covers a name that fills the payload without one.
  if (a.type() == FW_ADDR_ADDRSET)
    return strncmp(reinterpret_cast<const char*>(a.payload()),
                   reinterpret_cast<const char*>(b.payload()), FWAddress_t::kPayloadSize) < 0;
  return std::memcmp(a.payload(), b.payload(), PBAddressPayloadBytes(a.type())) < 0;
}

bool PBVnicIdLess::operator()(const FWVnicId_t& a, const FWVnicId_t& b) const {
  // Little-endian halves do not sort like memcmp: a uuid starting 01 00 reads as 1 and one
  // starting 00 01 as 256, so the first sorts lower.
  for (size_t half : {0u, 8u}) {
    uint64_t x = ByteOrder::LE::get64(a.uuid, half);
    uint64_t y = ByteOrder::LE::get64(b.uuid, half);
    if (x != y) return x < y;
  }
  return static_cast<uint32_t>(a.index) < static_cast<uint32_t>(b.index);
}

}  // namespace QrelFirewall
