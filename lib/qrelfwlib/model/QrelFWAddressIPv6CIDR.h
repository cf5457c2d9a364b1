// CQrelFWAddressIPv6CIDR: an IPv6 address and a prefix length 0-128.  The text
// keeps the address as given; the record holds the network at 4 and the
// prefix byte at 20.
#pragma once

#include <netinet/in.h>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressIPv6CIDR : public CQrelFWAddress {
 public:
  // address/prefix or address/mask (a contiguous mask); any failure throws
  // CInvalidAddressException with the whole text.
  CQrelFWAddressIPv6CIDR(const char* text, bool negate);
  CQrelFWAddressIPv6CIDR(in6_addr address, uint8_t prefix, bool negate);
  explicit CQrelFWAddressIPv6CIDR(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isIP() const override { return true; }
  bool isIPv6() const override { return true; }

  bool getNetwork(in6_addr* address, uint8_t* prefix) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  void check() const;

  in6_addr m_address;
  uint8_t m_prefix;
};

}  // namespace QrelFirewall
