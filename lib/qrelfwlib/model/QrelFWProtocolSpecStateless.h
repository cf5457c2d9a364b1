// CQrelFWProtocolSpecStateless: the connection is not tracked; text
// "stateless".  It lives in bit 0 of the connection area's first word, so its
// record is a connection area with that bit alone.
#pragma once

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecStateless : public CQrelFWProtocolSpec {
 public:
  CQrelFWProtocolSpecStateless() : CQrelFWProtocolSpec(0, false) {}

  uint32_t getMsgSize() const override { return 56; }
  uint32_t getType() const override;
  std::string toString() const override { return "stateless"; }
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kStateless; }
};

}  // namespace QrelFirewall
