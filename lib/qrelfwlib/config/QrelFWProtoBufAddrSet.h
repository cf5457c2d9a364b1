// The address-set configuration: a container set (IP, MAC and vNIC
// containers) that rulesets refer to, validated and normalised on load.
// Never evaluated by itself; a ruleset reads it through getObject.
#pragma once

#include <memory>

#include "config/QrelFWProtoBuf.h"

namespace tarn {
class ContainerSet;
}

namespace QrelFirewall {

class CQrelFWProtoBufAddrSet : public CQrelFWProtoBuf {
 public:
  explicit CQrelFWProtoBufAddrSet(const char* path);
  CQrelFWProtoBufAddrSet(const void* data, uint32_t length);
  ~CQrelFWProtoBufAddrSet() override;

  FWStatus_t eval(FWLibHandle_t lib, PBEvalContext_t* ctx) override;
  FWStatus_t posteval(FWLibHandle_t lib, PBEvalContext_t* ctx) override;
  FWStatus_t print(fw_pretty_printing_t fn, void* ctx) const override;
  FWStatus_t dump(fw_pretty_printing_t fn, void* ctx) const override;
  FWCfgType_t getCfgType() const override { return QREL_CFG_ADDRSET; }
  // The prepared tarn::ContainerSet.
  const void* getObject() const override;

 private:
  void load();
  bool prepare();

  std::unique_ptr<tarn::ContainerSet> mContainerSet;
};

}  // namespace QrelFirewall
