// CQrelFWRuleActionDNAT: destination NAT to an owned address, optionally a
// port or port range, a pool option and a persist timeout.
//
// Target area: address record at 0; port at 40 and port end at 42 (network
// order); byte 44 bit 0 port given, bit 1 range, bits 2-5 pool option;
// persist timeout at 46.  Text: "dnat " + address [+ " port %d[-%d]"]
// [+ " poolopt <name>" [+ " <persist>"] or " unknown"].
#pragma once

#include <memory>

#include "model/QrelFWAddress.h"
#include "model/QrelFWRuleAction.h"

namespace QrelFirewall {

class CQrelFWRuleActionDNAT : public CQrelFWRuleAction {
 public:
  // A port range; port above portEnd throws CUnsupportedException and the
  // caller keeps `natAddress`.
  CQrelFWRuleActionDNAT(CQrelFWAddress* natAddress, uint32_t poolOption, uint16_t port,
                        uint16_t portEnd, uint16_t persist);
  CQrelFWRuleActionDNAT(CQrelFWAddress* natAddress, uint32_t poolOption, uint16_t port,
                        uint16_t persist);
  CQrelFWRuleActionDNAT(CQrelFWAddress* natAddress, uint32_t poolOption, uint16_t persist);
  explicit CQrelFWRuleActionDNAT(const FWRuleAction_t* record);
  ~CQrelFWRuleActionDNAT() override;

  uint32_t getActionId() const override { return kDNAT; }
  CQrelFWAddress* replaceNatAddress(const char* addrSetId) override;
  const CQrelFWAddress* getNatAddress() const { return m_natAddress.get(); }
  // Holds more than its fields: deleted one by one, never with its arena.
  bool releasedWithArena() const override { return false; }

 protected:
  std::string targetText() const override;
  void writeTarget(uint8_t* record) const override;

 private:
  std::unique_ptr<CQrelFWAddress> m_natAddress;
  uint16_t m_port;
  uint16_t m_portEnd;
  uint8_t m_hasPort;
  uint8_t m_portRange;
  uint32_t m_poolOption;
  uint16_t m_persist;
};

}  // namespace QrelFirewall
