// The body that creates a ruleset, shared by the create and set-root
// commands: the name (zero for the unnamed root ruleset), the rule count, the
// transaction state written as 3, the kernel's transaction id in the reply,
// then the 330-byte rules.
#pragma once

#include <cstdint>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWRuleList.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

inline uint32_t RuleSetBodySize(const CQrelFWRuleList& rules) {
  return OperationCatalogue::CreateRuleSet::kRules + rules.getMsgSize();
}

inline bool WriteRuleSetBody(void* buf, uint32_t size, const FWRuleSetID_t* name,
                             const CQrelFWRuleList& rules, uint32_t* written) {
  using Body = OperationCatalogue::CreateRuleSet;
  if (buf == nullptr || size < RuleSetBodySize(rules)) return false;
  uint8_t* body = static_cast<uint8_t*>(buf);
  // Each rule record is cleared whole by its own writer (the records follow
  // one another to the end of the body), so only the header is cleared here.
  std::memset(body, 0, Body::kRules);
  if (name) std::memcpy(body + Body::kName, name->id, FWRuleSetID_t::kSize);
  uint32_t ruleBytes = 0;
  if (!rules.toMessage(body + Body::kRules, size - Body::kRules, &ruleBytes)) return false;
  ByteOrder::LE::put32(body, Body::kRuleCount, ruleBytes / Body::kEntrySize);
  ByteOrder::LE::put8(body, Body::kState, OperationCatalogue::kNoTransaction);
  if (written) *written = Body::kRules + ruleBytes;
  return true;
}

}  // namespace QrelFirewall
