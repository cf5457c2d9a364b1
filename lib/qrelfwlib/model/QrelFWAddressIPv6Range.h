// CQrelFWAddressIPv6Range: first-last, first not above last as one 128-bit
// number (equal ends accepted); text "ip " + first + "-" + last.
// Record: first at 4, last at 20 (16 bytes each).
#pragma once

#include <netinet/in.h>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressIPv6Range : public CQrelFWAddress {
 public:
  // Text of two addresses joined by '-'; any failure throws
  // CInvalidAddressException with the whole text.
  CQrelFWAddressIPv6Range(const char* text, bool negate);
  CQrelFWAddressIPv6Range(in6_addr first, in6_addr last, bool negate);
  explicit CQrelFWAddressIPv6Range(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isIP() const override { return true; }
  bool isIPv6() const override { return true; }

  bool getRange(in6_addr* first, in6_addr* last) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  void check() const;

  in6_addr m_first;
  in6_addr m_last;
};

}  // namespace QrelFirewall
