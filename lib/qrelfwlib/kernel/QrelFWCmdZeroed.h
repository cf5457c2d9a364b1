// Commands whose request is a zero-filled body of a fixed size: queries whose
// whole answer comes back in place, and switches without arguments.  The
// opcode and size tell them apart; the text and printer are the class's.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

template <uint32_t Opcode, uint32_t Size>
class CQrelFWCmdZeroed : public CQrelFWCmd {
 public:
  explicit CQrelFWCmdZeroed(const pyx_port_t* port) : CQrelFWCmd(port) {}

  uint32_t getOpcode() const override { return Opcode; }
  uint32_t getMsgSize() const override { return Size; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    return CmdBody::begin(buf, size, Size, Size, written);
  }
};

}  // namespace QrelFirewall
