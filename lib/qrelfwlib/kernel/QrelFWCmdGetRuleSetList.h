// Names of a port's rulesets, count names from index start.
#pragma once

#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetList : public CQrelFWCmdOf<OperationCatalogue::GetRuleSetList> {
 public:
  static constexpr uint32_t kMaxCount = 0x3FFFFFF;

  // A count above kMaxCount throws CIntegerOverflowException.
  CQrelFWCmdGetRuleSetList(const pyx_port_t* port, uint32_t count, uint32_t start);

  uint32_t getMsgSize() const override { return kBodySize + Body::kEntrySize * m_count; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  uint32_t m_count;
  uint32_t m_start;
};

}  // namespace QrelFirewall
