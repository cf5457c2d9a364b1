// CQrelFWRule: one rule of a ruleset, checked for consistency when built,
// rendered as one statement of the rule command language and written as the
// 330-byte kernel record FWRule_t:
//
//     0 u32 id          4 i32 position       8 4 bytes 0
//    12 source address (40)                 52 destination address (40)
//    92 source port area (38)              130 destination port area (38)
//   168 action (68)
//   236 bit 0 source, bit 1 destination, bit 2 protocol defined, bit 3 protocol
//       negated, bit 4 layer 3, bits 6-7 direction
//   237 bits 0-1 address family            238 0
//   239 bit 5 family derived by the writer, bit 7 internal (only read)
//   240 u16 protocol (IP protocol in host order, ethertype in network order)
//   242 connection area (56)               298 tag (32, last byte 0)
//
// The rule owns every object handed to its constructor.  When the
// constructor refuses the combination, nothing is taken over: the caller
// still owns and frees the parts.  A null part writes and reads as its empty
// or "any" form: a spec list with no specs, the address any, the action
// accept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/IQrelFWObject.h"
#include "model/ObjectArena.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWProtocol.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWRuleAction.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWRule : public IQrelFWObject, public ArenaAllocated {
 public:
  static constexpr uint32_t kTagSize = FWRule_t::kTagSize;

  CQrelFWRule(uint32_t id, int32_t position, uint32_t direction, CQrelFWProtocol* protocol,
              CQrelFWProtocolSpecList* connectionSpecs, CQrelFWAddress* src,
              CQrelFWProtocolSpecList* srcPorts, CQrelFWAddress* dst,
              CQrelFWProtocolSpecList* dstPorts, CQrelFWRuleAction* action);
  ~CQrelFWRule() override;

  uint32_t getMsgSize() const override { return FWRule_t::kSize; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  // For the debug lines of toMessage: the three spec lists count as given
  // even where the caller left an empty one out (null) instead of building it.
  void markSpecListsGiven();
  void setInternal();
  // 0 any, 1 inet, 2 inet6; must agree with the rule's addresses.
  void setAddressFamily(uint32_t af);
  // Keeps at most 31 characters.
  void setTag(const char* tag);
  // 0 inout, 1 in, 2 out, else CInvalidRuleDirectionException.
  void setDirection(uint32_t direction);

  uint32_t getId() const { return m_id; }
  int32_t getPosition() const { return m_position; }
  uint32_t getDirection() const { return m_direction; }
  uint32_t getAddressFamily() const { return m_af; }
  bool isInternal() const { return m_internal != 0; }
  const char* getTag() const { return m_tag; }
  const CQrelFWProtocol* getProtocol() const { return m_protocol.get(); }
  const CQrelFWRuleAction* getAction() const { return m_action.get(); }
  const CQrelFWAddress* getSource() const { return m_src.get(); }
  const CQrelFWAddress* getDestination() const { return m_dst.get(); }
  // True when every part was made in an arena and holds nothing else: a list
  // may leave such a rule, made in an arena too, to it (CQrelFWRuleList).
  // The parts are fixed once the rule is built, so this is known from then on.
  bool partsReleasedWithArena() const { return m_partsReleasedWithArena; }

  // A new rule from a record; the construction checks apply.
  static CQrelFWRule* newFromMsgBuf(const FWRule_t* record);

 private:
  bool checkPartsReleasedWithArena() const;
  static void checkParts(uint32_t direction, const CQrelFWProtocol* protocol,
                         const CQrelFWProtocolSpecList* connectionSpecs, const CQrelFWAddress* src,
                         const CQrelFWProtocolSpecList* srcPorts, const CQrelFWAddress* dst,
                         const CQrelFWProtocolSpecList* dstPorts, const CQrelFWRuleAction* action);

  uint32_t m_id;
  uint8_t m_internal;
  int32_t m_position;
  uint32_t m_af;
  uint32_t m_direction;
  std::unique_ptr<CQrelFWProtocol> m_protocol;
  std::unique_ptr<CQrelFWRuleAction> m_action;
  std::unique_ptr<CQrelFWAddress> m_src;
  std::unique_ptr<CQrelFWAddress> m_dst;
  std::unique_ptr<CQrelFWProtocolSpecList> m_srcPorts;
  std::unique_ptr<CQrelFWProtocolSpecList> m_dstPorts;
  std::unique_ptr<CQrelFWProtocolSpecList> m_connectionSpecs;
  uint8_t m_givenLists;  // kConnectionGiven | kSrcPortsGiven | kDstPortsGiven
  bool m_partsReleasedWithArena;
  char m_tag[kTagSize];
};

}  // namespace QrelFirewall
