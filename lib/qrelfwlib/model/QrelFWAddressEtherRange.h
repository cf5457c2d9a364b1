// CQrelFWAddressEtherRange: first-last MAC, first strictly below last as
// 48-bit numbers whose first byte is the least significant (so
// 00:00:00:00:00:ff-00:00:00:00:01:00 is refused); text "mac " + first + "-" +
// last.  Record: first at 4, last at 10.
#pragma once

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressEtherRange : public CQrelFWAddress {
 public:
  // "%x:%x:%x:%x:%x:%x-%x:%x:%x:%x:%x:%x", twelve numbers below 256; not negated.
  explicit CQrelFWAddressEtherRange(const char* text);
  CQrelFWAddressEtherRange(fw_ether_t first, fw_ether_t last, bool negate);
  explicit CQrelFWAddressEtherRange(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isMAC() const override { return true; }

  bool getMacRange(fw_ether_t* first, fw_ether_t* last) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  void check() const;

  fw_ether_t m_first;
  fw_ether_t m_last;
};

}  // namespace QrelFirewall
