// Names of a port's rulesets (opcode 2), count names from index start.
//   0 u32 count; 4 u32 start; 8 u32 names returned (reply); 12 64-byte names (reply)
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWCmdGetRuleSetList : public CQrelFWCmd {
 public:
  static constexpr uint32_t kMaxCount = 0x3FFFFFF;
  static constexpr size_t kReplyReturned = 8;
  static constexpr size_t kReplyNames = 12;

  // A count above kMaxCount throws CIntegerOverflowException.
  CQrelFWCmdGetRuleSetList(const pyx_port_t* port, uint32_t count, uint32_t start);

  uint32_t getOpcode() const override { return 2; }
  uint32_t getMsgSize() const override { return kReplyNames + FWRuleSetID_t::kSize * m_count; }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  uint32_t m_count;
  uint32_t m_start;
};

}  // namespace QrelFirewall
