// CQrelFWAddressIPv6: one IPv6 address; text "ip " + IPv6 text.
#pragma once

#include <netinet/in.h>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressIPv6 : public CQrelFWAddress {
 public:
  // Throws CInvalidAddressException if the text does not parse as an IPv6 address; the other
  // constructors take their bytes unchecked.
  CQrelFWAddressIPv6(const char* text, bool negate);
  CQrelFWAddressIPv6(in6_addr address, bool negate);
  explicit CQrelFWAddressIPv6(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isIP() const override { return true; }
  bool isIPv6() const override { return true; }

  // Returns the negation flag, with *address filled either way.
  bool getAddress(in6_addr* address) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  // Sixteen bytes in the order the record holds them.
  in6_addr m_address;
};

}  // namespace QrelFirewall
