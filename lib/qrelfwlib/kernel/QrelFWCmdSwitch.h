// Commands that turn one of the kernel's switches on or off: a u32 whose bit
// 0 is the switch; the text is the matching "enable ..." or "disable ...".
#pragma once

#include <string>

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

template <typename Op>
class CQrelFWCmdSwitch : public CQrelFWCmdOf<Op> {
  using Of = CQrelFWCmdOf<Op>;

 public:
  CQrelFWCmdSwitch(const pyx_port_t* port, uint8_t enable, const char* what)
      : Of(port), m_enable(enable), m_what(what) {}

  uint32_t getMsgSize() const override { return Of::kBodySize; }
  std::string toString() const override {
    return std::string(m_enable ? "enable " : "disable ") + m_what;
  }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    if (!CmdBody::begin(buf, size, Of::kBodySize, Of::kBodySize, written)) return false;
    ByteOrder::LE::put32(buf, Op::kOn, m_enable & 1u);
    return true;
  }

 private:
  uint8_t m_enable;
  const char* m_what;
};

class CQrelFWCmdConfigTCPStrict : public CQrelFWCmdSwitch<OperationCatalogue::ConfigTCPStrict> {
 public:
  CQrelFWCmdConfigTCPStrict(const pyx_port_t* port, uint8_t enable)
      : CQrelFWCmdSwitch(port, enable, "tcp strict") {}
};

class CQrelFWCmdConfigSharedAddrSet
    : public CQrelFWCmdSwitch<OperationCatalogue::ConfigSharedAddrSet> {
 public:
  CQrelFWCmdConfigSharedAddrSet(const pyx_port_t* port, uint8_t enable)
      : CQrelFWCmdSwitch(port, enable, "shared addrset") {}
};

}  // namespace QrelFirewall
