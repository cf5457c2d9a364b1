// CQrelFWAddressEther: one MAC address; text "mac " + MAC.  Record: 6 bytes at 4.
#pragma once

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressEther : public CQrelFWAddress {
 public:
  // Throws CInvalidAddressException when ether_aton_r does not accept the text.
  CQrelFWAddressEther(const char* text, bool negate);
  CQrelFWAddressEther(fw_ether_t mac, bool negate);
  explicit CQrelFWAddressEther(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isMAC() const override { return true; }

  // Fills *mac in either case; the result tells whether the address is negated, not whether the
  // call succeeded.
  bool getMacAddress(fw_ether_t* mac) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  // Octets in written order, index 0 being the leftmost pair.
  fw_ether_t m_mac;
};

}  // namespace QrelFirewall
