/*
 * Owns a ruleset's rules and turns them into one text or one run of records, in the order they
 * were added. Adding a rule also tracks whether an arena will reclaim them all, and the destructor
 * relies on that flag to choose between deleting the rules and letting go of them.
 */
#include "model/QrelFWRuleList.h"

#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWRuleList::CQrelFWRuleList() : m_name() {}

CQrelFWRuleList::CQrelFWRuleList(FWRuleSetID_t name) : m_name(name) {}

CQrelFWRuleList::~CQrelFWRuleList() {
  if (!m_rulesReleasedWithArena) return;
  for (auto& rule : m_rules) static_cast<void>(rule.release());
}

uint32_t CQrelFWRuleList::getMsgSize() const {
  // Multiplied in 64 bits so that an overflow shows: at 330 bytes a rule, 13015051 rules still fit
  // and one more throws.
  uint64_t size = static_cast<uint64_t>(m_rules.size()) * FWRule_t::kSize;
  if (size > UINT32_MAX) {
    throw CIntegerOverflowException("too manu rules", static_cast<int>(m_rules.size()));
  }
  return static_cast<uint32_t>(size);
}

uint32_t CQrelFWRuleList::getType() const {
  return FW_OBJ_RULE_LIST;
}

std::string CQrelFWRuleList::toString() const {
  std::string text;
  for (const auto& rule : m_rules) text += rule->toString() + "\n";
  return text;
}

bool CQrelFWRuleList::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  // A buffer too small is refused before *written is touched; a rule failing later leaves *written
  // at the bytes done so far.
  if (getMsgSize() > size) return false;
  if (written) *written = 0;
  uint8_t* at = static_cast<uint8_t*>(buf);
  for (const auto& rule : m_rules) {
    uint32_t n = 0;
    if (!rule->toMessage(at, size, &n)) return false;
    at += n;
    size -= n;
    if (written) *written += n;
  }
  return true;
}

bool CQrelFWRuleList::addRule(CQrelFWRule* rule) {
  m_rules.emplace_back(rule);
  // The list owns the rule now, so it came from new.
  if (rule == nullptr || !madeInArena(rule) || !rule->partsReleasedWithArena())
    m_rulesReleasedWithArena = false;
  return true;
}

}  // namespace QrelFirewall
