// CQrelFWAddressIPv4CIDR: an address and a prefix length 0-32.  The text keeps
// the address as given ("ip 10.1.2.3/24"); the record holds the network
// (address ANDed with the prefix mask) at 4 and the prefix byte at 8.
#pragma once

#include <netinet/in.h>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressIPv4CIDR : public CQrelFWAddress {
 public:
  // address/prefix or address/mask (a contiguous mask); any failure throws
  // CInvalidAddressException with the whole text.
  CQrelFWAddressIPv4CIDR(const char* text, bool negate);
  CQrelFWAddressIPv4CIDR(in_addr address, uint8_t prefix, bool negate);
  explicit CQrelFWAddressIPv4CIDR(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isIP() const override { return true; }
  bool isIPv4() const override { return true; }

  bool getNetwork(in_addr* address, uint8_t* prefix) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  void check() const;

  in_addr m_address;
  uint8_t m_prefix;
};

}  // namespace QrelFirewall
