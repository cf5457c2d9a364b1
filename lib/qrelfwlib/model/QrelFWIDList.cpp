/*
 * Keeps rule ids in a std::set, so text and record both come out ascending and without duplicates,
 * and defines the ordering by type id that the connection list shares.
 */
#include "model/QrelFWIDList.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

// A strict less-than: a connection list (80) comes before an id list (81). Equal types throw, so
// it cannot sort a range that holds two lists of one type.
bool compareSmallLists(const IQrelFWObject* a, const IQrelFWObject* b) {
  if (a->getType() == b->getType()) {
    throw CUnsupportedException("cannot compare two lists of one type: ", a->getType());
  }
  return a->getType() < b->getType();
}

uint32_t CQrelFWIDList::getMsgSize() const {
  // 0x3FFFFFFF ids take 0xFFFFFFFC bytes; one more would make 0x100000000, which the cast below
  // would turn into 0.
  if (m_ids.size() > 0x3FFFFFFF) {
    throw CIntegerOverflowException("too many ids", static_cast<int>(m_ids.size()));
  }
  return static_cast<uint32_t>(m_ids.size() * 4);
}

uint32_t CQrelFWIDList::getType() const {
  return FW_OBJ_ID_LIST;
}

// Ids are unsigned on the wire, so they print unsigned.
std::string CQrelFWIDList::toString() const {
  std::string text = "{";
  bool first = true;
  for (uint32_t id : m_ids) {
    if (!first) text += ",";
    text += std::to_string(id);
    first = false;
  }
  return text + "}";
}

bool CQrelFWIDList::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (getMsgSize() > size) return false;
  uint32_t off = 0;
  for (uint32_t id : m_ids) {
    ByteOrder::LE::put32(buf, off, id);
    off += 4;
  }
  if (written) *written = off;
  return true;
}

bool CQrelFWIDList::add(uint32_t id) {
  m_ids.insert(id);
  return true;
}

bool CQrelFWIDList::compare(const IQrelFWObject* other) const {
  return compareSmallLists(this, other);
}

}  // namespace QrelFirewall
