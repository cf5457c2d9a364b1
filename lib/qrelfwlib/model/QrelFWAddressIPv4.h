// CQrelFWAddressIPv4: one IPv4 address; text "ip " + dotted address.
#pragma once

#include <netinet/in.h>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressIPv4 : public CQrelFWAddress {
 public:
  // Throws CInvalidAddressException if the text does not parse as an IPv4 address; the other two
  // constructors do no validation.
  CQrelFWAddressIPv4(const char* text, bool negate);
  CQrelFWAddressIPv4(in_addr address, bool negate);
  explicit CQrelFWAddressIPv4(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isIP() const override { return true; }
  bool isIPv4() const override { return true; }

  // Returns the negation flag; *address is filled whether it is true or false.
  bool getAddress(in_addr* address) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  // Network byte order, as in the record payload.
  in_addr m_address;
};

}  // namespace QrelFirewall
