// CQrelFWRuleActionSNAT: source NAT to an owned address; text "snat " + the
// address's text.  Target area: the address record at 0.
#pragma once

#include <memory>

#include "model/QrelFWAddress.h"
#include "model/QrelFWRuleAction.h"

namespace QrelFirewall {

class CQrelFWRuleActionSNAT : public CQrelFWRuleAction {
 public:
  explicit CQrelFWRuleActionSNAT(CQrelFWAddress* natAddress);
  explicit CQrelFWRuleActionSNAT(const FWRuleAction_t* record);
  ~CQrelFWRuleActionSNAT() override;

  uint32_t getActionId() const override { return kSNAT; }
  CQrelFWAddress* replaceNatAddress(const char* addrSetId) override;
  const CQrelFWAddress* getNatAddress() const { return m_natAddress.get(); }
  // Holds more than its fields: deleted one by one, never with its arena.
  bool releasedWithArena() const override { return false; }

 protected:
  std::string targetText() const override;
  void writeTarget(uint8_t* record) const override;

 private:
  std::unique_ptr<CQrelFWAddress> m_natAddress;
};

// The NAT address of a SNAT or DNAT record (its refusals propagate).
CQrelFWAddress* readNatAddress(const FWRuleAction_t* record);
// replaceNatAddress of SNAT and DNAT.
CQrelFWAddress* swapNatAddressForSet(std::unique_ptr<CQrelFWAddress>& natAddress,
                                     const char* addrSetId);

}  // namespace QrelFirewall
