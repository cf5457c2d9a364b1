// CQrelFWAddressIPv4Range: first-last, first strictly below last as numbers;
// text "ip " + first + "-" + last.  Record: first at 4, last at 8.
#pragma once

#include <netinet/in.h>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressIPv4Range : public CQrelFWAddress {
 public:
  // Text of two addresses joined by '-'; any failure throws
  // CInvalidAddressException with the whole text.
  CQrelFWAddressIPv4Range(const char* text, bool negate);
  CQrelFWAddressIPv4Range(in_addr first, in_addr last, bool negate);
  explicit CQrelFWAddressIPv4Range(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isIP() const override { return true; }
  bool isIPv4() const override { return true; }

  bool getRange(in_addr* first, in_addr* last) const;

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  void check() const;

  in_addr m_first;
  in_addr m_last;
};

}  // namespace QrelFirewall
