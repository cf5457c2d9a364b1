// A port's kernel-interface flags: zero bytes in the request; the reply
// holds the flags word, up to 32 names and their values.  Prints the word,
// then each named flag up to the first empty name.
#pragma once

#include "kernel/QrelFWCmdZeroed.h"

namespace QrelFirewall {

class CQrelFWCmdGetKifFlags : public CQrelFWCmdZeroed<OperationCatalogue::GetKifFlags> {
 public:
  explicit CQrelFWCmdGetKifFlags(const pyx_port_t* port) : CQrelFWCmdZeroed(port) {}

  std::string toString() const override { return "describe kif flags"; }
  void parseReply(void* reply, uint32_t size) override;
};

}  // namespace QrelFirewall
