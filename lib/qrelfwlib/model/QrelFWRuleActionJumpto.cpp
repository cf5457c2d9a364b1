/*
 * Holds the name of the ruleset to jump to and copies it to and from a record's target area.
 */
#include "model/QrelFWRuleActionJumpto.h"

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWRuleActionJumpto::CQrelFWRuleActionJumpto(const char* target) {
  if (std::strlen(target) >= kTargetSize) throw CIDTooLongException(target);
  m_target = target;
}

CQrelFWRuleActionJumpto::CQrelFWRuleActionJumpto(const FWRuleAction_t* record)
    : m_target(ByteOrder::LE::getText(record->raw, 0, kTargetSize)) {}

void CQrelFWRuleActionJumpto::writeTarget(uint8_t* record) const {
  // No NUL or padding is written; bytes after the name keep what the buffer held.
  std::memcpy(record, m_target.data(), m_target.size());
}

}  // namespace QrelFirewall
