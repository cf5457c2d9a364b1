// CQrelFWConnectionList: distinct 40-byte connection records FWConnection_t,
// held in ascending byte order.  Record: the records back to back.
//
// FWConnection_t: source address at 0 and destination address at 16 (16
// bytes each; an IPv4 address fills the first 4 and leaves 12 zero bytes),
// source port at 32 and destination port at 34 (network order), 4 bytes
// carried unchanged.  Text: "{ from a:p to b:p, from ...}"; a connection
// whose addresses use more than their first 4 bytes is IPv6 and prints as
// "[addr]:port".
#pragma once

#include <array>
#include <set>

#include "model/IQrelFWObject.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWConnectionList : public IQrelFWObject {
 public:
  ~CQrelFWConnectionList() override;

  uint32_t getMsgSize() const override;
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  // Takes ownership of a record made with new; a byte-equal record already
  // held is kept once and the new one released.  Always true.
  bool add(FWConnection_t* record);
  uint32_t getCount() const { return static_cast<uint32_t>(m_records.size()); }

  // Lists order by object type only; two lists of one type throw.
  bool compare(const IQrelFWObject* other) const;

 private:
  std::set<std::array<uint8_t, FWConnection_t::kSize>> m_records;
};

}  // namespace QrelFirewall
