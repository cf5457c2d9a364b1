// A port's kernel-interface flags (opcode 34): 1316 zero bytes in the
// request; the reply holds 0 the flags word, 4 up to 32 names of 40 bytes
// and 1284 their 32 u8 values.  Prints the word, then each named flag up to
// the first empty name.
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetKifFlags : public CQrelFWCmdZeroed<34, 1316> {
 public:
  static constexpr uint32_t kMaxFlags = 32;
  static constexpr uint32_t kNameOffset = 4;
  static constexpr uint32_t kNameSize = 40;
  static constexpr uint32_t kValueOffset = 1284;

  explicit CQrelFWCmdGetKifFlags(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe kif flags"; }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
