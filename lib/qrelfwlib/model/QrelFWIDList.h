// CQrelFWIDList: distinct u32 rule ids in ascending order.  Record: the ids as
// u32 back to back; text "{1,3,5}".
#pragma once

#include <set>

#include "model/IQrelFWObject.h"

namespace QrelFirewall {

class CQrelFWIDList : public IQrelFWObject {
 public:
  uint32_t getMsgSize() const override;
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  // An id already present is ignored; always true.
  bool add(uint32_t id);
  uint32_t getCount() const { return static_cast<uint32_t>(m_ids.size()); }
  const std::set<uint32_t>& getIds() const { return m_ids; }

  // Lists order by object type only (connection list before id list); two
  // lists of one type throw CUnsupportedException.
  bool compare(const IQrelFWObject* other) const;

 private:
  std::set<uint32_t> m_ids;
};

// The order of the two small lists, by object type.
bool compareSmallLists(const IQrelFWObject* a, const IQrelFWObject* b);

}  // namespace QrelFirewall
