// Rule service: a ruleset message's rule as the kernel's rule record, through
// the one converter with the service's options.  Every rule goes to every port
// the service is applied to, so nothing here selects vNICs or marks default
// rules; NAT targets are not carried, and a balanced DNAT takes its pool from
// the rule's destination.
#include <string>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/PBRuleRecordConverter.h"
#include "services/QrelFWRuleService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "trie/PBAddrSet.h"

using namespace QrelFirewall;
namespace LE = ByteOrder::LE;

bool CQrelFWRuleService::convertRule(const tarn::Rule& r, PBRule_t& pbr) {
  // The sides are the service's own containers; it names no tags or host sets.
  class ServiceSides : public IQrelFWRuleSetSides {
   public:
    explicit ServiceSides(CQrelFWRuleService& service) : mService(service) {}
    void convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t* out, int32_t ruleId,
                            bool layer2, bool source) override {
      mService.convertAddressSpec(spec, *out, ruleId, layer2, source);
    }
    bool hasTag(const std::string&) const override { return false; }
    bool hasHostSet(const std::string&) const override { return false; }

   private:
    CQrelFWRuleService& mService;
  } sides(*this);
  RuleRecordOptions options;
  options.trace = 0;
  options.traceRuleId = true;
  options.scoped = false;
  options.storedProtocol = true;
  options.lenientPorts = true;
  options.skipEmptySides = true;
  options.serviceActions = true;
  PBStringSet_t pools;
  options.poolSets = &pools;
  try {
    ConvertRuleRecord(r, sides, &pbr, options);
  } catch (const CQrelFWException& e) {
    // convertRule answers yes/no; its caller names the rule that failed.
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return false;
  }
  // A pool over several containers is the rule's own composite, deployed as
  // one; only a pool of one container names a container.
  const tarn::AddressSpec& to = r.toaddress();
  const bool layer2 = r.rulelayer() == tarn::LAYER2;
  if (to.addressids_size() + (layer2 ? to.macaddress_size() : to.ipaddress_size()) <= 1)
    mUsedIP.insert(pools.begin(), pools.end());
  return true;
}

void CQrelFWRuleService::convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t& out,
                                            int32_t ruleId, bool layer2, bool source) {
  const int n = spec.addressids_size();
  const auto& inline_ = layer2 ? spec.macaddress() : spec.ipaddress();
  const int m = inline_.size();
  const char* side = source ? "src" : "dst";
  const char* kind = layer2 ? "mac" : "ip";
  auto setName = [&](const std::string& name) {
    out.setType(FW_ADDR_ADDRSET);
    LE::putText(out.raw, FWAddress_t::kPayloadOffset, FWAddress_t::kPayloadSize, name);
  };
  if (n + m > 1) {
    std::string name = side + std::to_string(ruleId);
    auto found = mComposites.find(name);
    if (found == mComposites.end())
      throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR, "check failed");
    if (found->second->compId != name) name = found->second->compId;
    setName(name);
    PB_DEBUG(0, "  rule %s %s composite container: %s\n", side, kind, name.c_str());
  } else if (n == 1) {
    setName(spec.addressids(0));
    PB_DEBUG(0, "  rule %s %s container: %s\n", side, kind, spec.addressids(0).c_str());
  } else if (m == 0) {
    throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR, "check failed");
  } else {
    out = PBAddressRecord(layer2 ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP, inline_[0]);
    if (layer2)
      PB_DEBUG(0, "  rule %s mac: [%s, %d]\n", side, inline_[0].c_str(), out.type());
    else
      PB_DEBUG(0, "  rule %s ip: [%s, %d]\n", side, inline_[0].c_str(), out.type());
  }
}
