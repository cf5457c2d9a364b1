/*
 * Builds and reads the request the per-rule queries share. The constructors settle the form: a
 * non-null m_ids means a query by id, a null one means paging from m_start. toString and writeBody
 * both branch on that pointer, and m_count, fixed at construction, sizes the id area and the
 * entries in request and reply alike.
 */
#include "kernel/QrelFWCmdRuleQuery.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "kernel/QrelFWCmdRuleType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFWCmdRuleQuery::CQrelFWCmdRuleQuery(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                                         const uint32_t* ids, uint32_t ruleType, uint32_t entrySize)
    : CQrelFWCmd(port),
      m_name(name),
      m_ids(nullptr),
      m_count(count),
      m_start(0),
      m_ruleType(ruleType),
      m_entrySize(entrySize) {
  checkArguments();
  // Made after checkArguments, so an oversized count throws before the caller's array is read.
  m_ownIds = std::make_unique<CQrelFWIDList>();
  for (uint32_t i = 0; ids && i < count; ++i) m_ownIds->add(ids[i]);
  m_ids = m_ownIds.get();
}

// The list is kept by pointer and must outlive the command. A null list gives count 0 and leaves
// m_ids null, which selects the paged form with start 0.
CQrelFWCmdRuleQuery::CQrelFWCmdRuleQuery(const pyx_port_t* port, FWRuleSetID_t name,
                                         CQrelFWIDList* ids, uint32_t ruleType, uint32_t entrySize)
    : CQrelFWCmd(port),
      m_name(name),
      m_ids(ids),
      m_count(ids ? ids->getCount() : 0),
      m_start(0),
      m_ruleType(ruleType),
      m_entrySize(entrySize) {
  checkArguments();
}

CQrelFWCmdRuleQuery::CQrelFWCmdRuleQuery(const pyx_port_t* port, FWRuleSetID_t name, uint32_t count,
                                         uint32_t start, uint32_t ruleType, uint32_t entrySize)
    : CQrelFWCmd(port),
      m_name(name),
      m_ids(nullptr),
      m_count(count),
      m_start(start),
      m_ruleType(ruleType),
      m_entrySize(entrySize) {
  checkArguments();
}

void CQrelFWCmdRuleQuery::checkArguments() const {
  CheckRuleType(m_ruleType);
  // Each rule asked for costs a 4-byte id plus one entry, so the count is tested against that sum
  // before getMsgSize multiplies by it in 32 bits.
  if (!CmdBody::fits(m_count, 4 + m_entrySize, Layout::kIds))
    throw CIntegerOverflowException("integer overflow for the number of rule id",
                                    static_cast<int>(m_count));
}

std::string CQrelFWCmdRuleQuery::nameText() const {
  return CmdBody::name(m_name.id, 0, FWRuleSetID_t::kSize);
}

std::string CQrelFWCmdRuleQuery::toString() const {
  std::string text = textPrefix() + nameText() + portToString("of");
  if (m_ids)
    text += " with " + m_ids->toString();
  else
    text += " from " + std::to_string(static_cast<int32_t>(m_start));
  return text;
}

bool CQrelFWCmdRuleQuery::writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const {
  // The entry area is the kernel's to fill.
  if (!CmdBody::begin(buf, size, getMsgSize(), Layout::kIds, written)) return false;
  std::memcpy(static_cast<uint8_t*>(buf) + Layout::kName, m_name.id, FWRuleSetID_t::kSize);
  ByteOrder::LE::put32(buf, Layout::kCount, m_count);
  // CheckRuleType has already limited the type to 0 to 2, so the mask leaves it unchanged.
  ByteOrder::LE::put8(buf, Layout::kRuleType, static_cast<uint8_t>(m_ruleType & 3));
  // The paged form carries a start and the form value 1, and returns before the id slots are
  // written.
  if (!m_ids) {
    ByteOrder::LE::put32(buf, Layout::kStart, m_start);
    ByteOrder::LE::put16(buf, Layout::kForm, 1);
    return true;
  }
  uint32_t slot = 0;
  for (uint32_t id : m_ids->getIds()) {
    // A caller's list may have grown since construction; ids beyond m_count would run into the
    // entry area.
    if (slot == m_count) break;
    ByteOrder::LE::put32(buf, idOffset(slot++), id);
  }
  // The list can be shorter than m_count, since repeated ids are kept once: ids 5, 5, 7 with count
  // 3 fill the slots with 5, 7, 0.
  for (; slot < m_count; ++slot) ByteOrder::LE::put32(buf, idOffset(slot), 0);
  return true;
}

uint32_t CQrelFWCmdRuleQuery::returnedEntries(const void* reply, CQrelFWCmdReplyPrinter& printer,
                                              const char* what) const {
  // The debug line shows the number as the kernel wrote it; the returned one is limited by
  // m_count.
  printer.debug("[DEBUG(%s)] retrieved %d %s of ruleset %s\n", LogName(FW_LOG_CMD),
                static_cast<int>(ByteOrder::LE::get32(reply, Layout::kReturned)), what,
                CmdBody::name(reply, Layout::kName, FWRuleSetID_t::kSize).c_str());
  return CmdBody::returned(reply, Layout::kReturned, m_count);
}

}  // namespace QrelFirewall
