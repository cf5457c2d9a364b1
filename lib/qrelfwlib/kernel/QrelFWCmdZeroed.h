// Commands whose request is a zero-filled body of the operation's size:
// queries whose whole answer comes back in place, and switches without
// arguments.  The operation tells them apart; the text and printer are the
// class's.
#pragma once

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

template <typename Op>
class CQrelFWCmdZeroed : public CQrelFWCmdOf<Op> {
  using Of = CQrelFWCmdOf<Op>;

 public:
  explicit CQrelFWCmdZeroed(const pyx_port_t* port) : Of(port) {}

  uint32_t getMsgSize() const override { return Of::kBodySize; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    return CmdBody::begin(buf, size, Of::kBodySize, Of::kBodySize, written);
  }
};

}  // namespace QrelFirewall
