// A configuration object with no behaviour of its own, for the base's tests.
#pragma once

#include "config/QrelFWProtoBuf.h"

namespace QrelFirewall::testing {

class PlainProtoBuf : public CQrelFWProtoBuf {
 public:
  using CQrelFWProtoBuf::CQrelFWProtoBuf;
  FWStatus_t eval(FWLibHandle_t, PBEvalContext_t*) override { return FW_STATUS_NOT_SUPPORTED; }
  FWStatus_t posteval(FWLibHandle_t, PBEvalContext_t*) override { return FW_STATUS_NOT_SUPPORTED; }
  FWStatus_t print(fw_pretty_printing_t, void*) const override { return FW_STATUS_NOT_SUPPORTED; }
  FWStatus_t dump(fw_pretty_printing_t, void*) const override { return FW_STATUS_NOT_SUPPORTED; }
  FWCfgType_t getCfgType() const override { return QREL_CFG_PLAIN; }
  PBContext_t& context() { return mContext; }
};

}  // namespace QrelFirewall::testing
