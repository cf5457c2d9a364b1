// CQrelFWRuleAction: what the firewall does with a packet that matches a
// rule, with its log / copy / noflow flags and an optional dynamic
// application, written as the 68-byte record FWRuleAction_t:
//
//    0  64  target area (jumpto name, NAT address and ports, new MAC)
//   64   1  bits 0-3 application flags, bits 4-7 application bits 0-3
//   65   1  bits 0-3 application bits 4-7
//   66   1  action id
//   67   1  bit 0 log, bit 1 copy, bit 2 dynamic application, bit 3 noflow
//
// Text: the action's name, its class part, the flag text, the application text.
#pragma once

#include <cstdint>
#include <string>

#include "model/IQrelFWObject.h"
#include "model/ObjectArena.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWAddress;

class CQrelFWRuleAction : public IQrelFWObject, public ArenaAllocated {
 public:
  enum ActionId : uint32_t {
    kUnknown = 0,
    kAccept = 1,
    kDrop = 2,
    kReject = 3,
    kJumpto = 4,
    kPunt = 5,
    kDivert = 6,
    kSNAT = 7,
    kDNAT = 8,
    kMacRewrite = 9,
    kCopy = 10,
  };
  static constexpr uint32_t kDynappOffset = FWRuleAction_t::kDynappOffset;
  static constexpr uint32_t kIdOffset = FWRuleAction_t::kIdOffset;
  static constexpr uint32_t kFlagsOffset = FWRuleAction_t::kFlagsOffset;
  static constexpr uint8_t kFlagLog = 0x01;
  static constexpr uint8_t kFlagCopy = 0x02;
  static constexpr uint8_t kFlagDynapp = 0x04;
  static constexpr uint8_t kFlagNoflow = 0x08;

  static const char* const rule_action_name[11];
  static const char* const rule_poolopt_name[6];

  uint32_t getMsgSize() const override { return FWRuleAction_t::kSize; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  virtual uint32_t getActionId() const = 0;
  // Made in an arena, holding no more than its fields (ArenaAllocated).
  virtual bool releasedWithArena() const { return madeInArena(dynamic_cast<const void*>(this)); }
  // SNAT and DNAT swap an address range for a reference to the address set
  // `addrSetId` and hand back the range (the caller owns it); null otherwise.
  virtual CQrelFWAddress* replaceNatAddress(const char* addrSetId);

  bool setLog() {
    m_log = 1;
    return true;
  }
  bool clearLog() {
    m_log = 0;
    return false;
  }
  bool setCopy() {
    m_copy = 1;
    return true;
  }
  bool clearCopy() {
    m_copy = 0;
    return false;
  }
  bool setNoflow() {
    m_noflow = 1;
    return true;
  }
  bool clearNoflow() {
    m_noflow = 0;
    return false;
  }
  // Applications 1-4 (ftp, oracle, sunrpc, dcerpc); others throw CUnsupportedException.
  bool setDynapp(uint32_t app);
  bool clearDynapp();
  // Actions carry no internal mark; always throws CUnsupportedException.
  void setInternal();

  bool hasLog() const { return m_log != 0; }
  bool hasCopy() const { return m_copy != 0; }
  bool hasNoflow() const { return m_noflow != 0; }
  bool hasDynapp() const { return m_hasDynapp != 0; }
  uint32_t getDynapp() const { return m_dynapp; }
  uint8_t getDynappFlags() const { return m_dynapp_flags; }

  static CQrelFWRuleAction* newFromMsgBuf(const FWRuleAction_t* record);
  // Null with *consumed 0 when fewer than 68 bytes remain.
  static CQrelFWRuleAction* newFromMsgBuf(const void* buf, uint32_t size, uint32_t* consumed);

 protected:
  CQrelFWRuleAction();

  // The class part of the text and of the target area.
  virtual std::string targetText() const { return ""; }
  virtual void writeTarget(uint8_t*) const {}

 private:
  std::string flagText() const;

  uint8_t m_log;
  uint8_t m_copy;
  uint8_t m_noflow;
  uint8_t m_hasDynapp;
  uint8_t m_dynapp_flags;
  uint32_t m_dynapp;
};

}  // namespace QrelFirewall
