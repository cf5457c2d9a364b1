// The body that creates a ruleset, shared by the create and set-root commands:
//     0 64 zero        64 64 name (zero for the unnamed root ruleset)
//   128 u32 n rules   132 u8 transaction state, written as 3
//   136 16 transaction id (reply)   152 8 zero   160 n 330-byte rules
#pragma once

#include <cstdint>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWRuleList.h"

namespace QrelFirewall {

inline constexpr uint32_t kFWRuleSetBodyHeader = 160;

inline uint32_t RuleSetBodySize(const CQrelFWRuleList& rules) {
  return kFWRuleSetBodyHeader + rules.getMsgSize();
}

inline bool WriteRuleSetBody(void* buf, uint32_t size, const FWRuleSetID_t* name,
                             const CQrelFWRuleList& rules, uint32_t* written) {
  if (buf == nullptr || size < RuleSetBodySize(rules)) return false;
  uint8_t* body = static_cast<uint8_t*>(buf);
  // Each rule record is cleared whole by its own writer (the records follow
  // one another to the end of the body), so only the header is cleared here.
  std::memset(body, 0, kFWRuleSetBodyHeader);
  if (name) std::memcpy(body + 64, name->id, FWRuleSetID_t::kSize);
  uint32_t ruleBytes = 0;
  if (!rules.toMessage(body + kFWRuleSetBodyHeader, size - kFWRuleSetBodyHeader, &ruleBytes))
    return false;
  ByteOrder::LE::put32(body, 128, ruleBytes / FWRule_t::kSize);
  ByteOrder::LE::put8(body, 132, 3);
  if (written) *written = kFWRuleSetBodyHeader + ruleBytes;
  return true;
}

}  // namespace QrelFirewall
