// CQrelFWAddressEtherMask: a MAC and a mask, both kept unchanged (not ANDed);
// text "mac " + MAC + "/" + mask.  Record: MAC at 4, mask at 10.
#pragma once

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressEtherMask : public CQrelFWAddress {
 public:
  // "%x:%x:%x:%x:%x:%x/%x:%x:%x:%x:%x:%x", twelve numbers below 256; not negated.
  explicit CQrelFWAddressEtherMask(const char* text);
  CQrelFWAddressEtherMask(fw_ether_t mac, fw_ether_t mask, bool negate);
  explicit CQrelFWAddressEtherMask(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isMAC() const override { return true; }

  bool getMacMask(fw_ether_t* mac, fw_ether_t* mask) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  fw_ether_t m_mac;
  fw_ether_t m_mask;
};

// Reads two MACs of six "%x" numbers (each below 256) joined by `separator`.
bool scanMacPair(const char* text, char separator, fw_ether_t* first, fw_ether_t* second);

}  // namespace QrelFirewall
