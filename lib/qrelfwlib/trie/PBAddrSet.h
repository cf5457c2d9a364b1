// Ordered sets that configuration objects build from containers and address
// specs: address records, vNIC ids and names.
#pragma once

#include <set>
#include <string>

#include "qrelfw/FWAddress.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

// By type, then by the bytes of the payload that the type uses, unsigned.
// The negate flag takes no part: records differing only in it are one member.
struct PBAddressLess {
  bool operator()(const FWAddress_t& a, const FWAddress_t& b) const;
};
typedef std::set<FWAddress_t, PBAddressLess> PBAddrSet_t;

// Payload bytes that a record of the type uses (all 36 for an unknown type).
size_t PBAddressPayloadBytes(uint16_t type);
// The record of an address text of an IP (kind 1) or MAC (kind 2) set; a
// text that does not parse throws.
FWAddress_t PBAddressRecord(uint32_t kind, const std::string& text);

// By the first 8 uuid bytes as a little-endian u64, the next 8 likewise, then
// the index, all unsigned.
struct PBVnicIdLess {
  bool operator()(const FWVnicId_t& a, const FWVnicId_t& b) const;
};
typedef std::set<FWVnicId_t, PBVnicIdLess> PBVnicSet_t;

typedef std::set<std::string> PBStringSet_t;

}  // namespace QrelFirewall
