// CQrelFWAddrSetID: a reference to a kernel address set by its id (at most 35
// characters); text "addrset " + id.  Record: the 36-byte id at 4.
#pragma once

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddrSetID : public CQrelFWAddress {
 public:
  // An id of 36 characters or more throws CIDTooLongException.
  CQrelFWAddrSetID(const char* id, bool negate);
  // Requires record type 11; an id without NUL in its 36 bytes is refused.
  explicit CQrelFWAddrSetID(const FWAddress_t* record);

  uint32_t getType() const override;
  std::string toString() const override;
  bool isAddrSet() const override { return true; }

  // Copies the 36-byte id into `id`.
  bool getId(char* id) const;
  const char* id() const { return m_id; }

 protected:
  void writePayload(uint8_t* record) const override;
  bool comparePayload(const CQrelFWAddress* other) const override;

 private:
  void setId(const char* id);

  char m_id[FWAddrSetID_t::kSize];
};

}  // namespace QrelFirewall
