// Address-set statistics and valid flags (opcode 40), 88 bytes: 0 u32
// sub-command; 4 address-set name (36); 40 u16 family; 44 16 address bytes;
// 60 and 64 the record's two values; 80 and 84 the kernel's answers.
// Prints the display and valid-flag answers.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "qrelfw/FWSettings.h"

namespace QrelFirewall {

class CQrelFWCmdSetAddrSetCfg : public CQrelFWCmd {
 public:
  static constexpr uint32_t kFirstAnswerOffset = 80;
  static constexpr uint32_t kSecondAnswerOffset = 84;

  CQrelFWCmdSetAddrSetCfg(const pyx_port_t* port, const FWAddrSetCfg_t* cfg);

  uint32_t getOpcode() const override { return 40; }
  uint32_t getMsgSize() const override { return 88; }
  std::string toString() const override { return "unimplemented"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  FWAddrSetCfg_t m_cfg{};
};

}  // namespace QrelFirewall
