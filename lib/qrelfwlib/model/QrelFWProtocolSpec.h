// CQrelFWProtocolSpec: a narrowing of a rule's protocol match (ports, TCP
// flags or options, ICMP type, stateless, DSCP), for one direction of the
// rule (1 source, 2 destination) or for the connection (0).
//
// A spec written into a rule area starts with a u16 header: bits 0-1
// direction, bit 2 negate, bits 3-10 the spec kind; `toMessage` writes the
// payload that follows the header.
#pragma once

#include "model/IQrelFWObject.h"
#include "model/ObjectArena.h"

namespace QrelFirewall {

class CQrelFWProtocolSpec : public IQrelFWObject, public ArenaAllocated {
 public:
  enum Kind : uint32_t {
    kNone = 0,
    kPort = 1,
    kPortRange = 2,
    kPortSet = 3,
    kTCPFlags = 4,
    kTCPOptions = 5,
    kICMPType = 6,
    kStateless = 7,
    kDSCP = 8,
  };
  static constexpr uint32_t kHeaderSize = 2;

  virtual uint32_t getSpecKind() const { return kNone; }
  // Made in an arena, holding no more than its fields (ArenaAllocated).
  virtual bool releasedWithArena() const { return madeInArena(dynamic_cast<const void*>(this)); }
  // 0 to 2, else CInvalidProtocolSpecDirException.
  virtual void setDirection(uint8_t direction);

  uint8_t getDirection() const { return m_direction; }
  bool isNegated() const { return m_negate != 0; }
  // The rule text's "not port" forms negate a spec after building it.
  void setNegate(bool negate) { m_negate = negate ? 1 : 0; }
  uint16_t recordHeader() const;

  // One spec from a header and its payload of at most `size` bytes (a
  // negative size is not checked).  Null for fewer than 2 bytes or kind 0.
  static CQrelFWProtocolSpec* newFromMsgBuf(const void* rec, int size);
  // A port, port range or port set from the text of a port argument.
  static CQrelFWProtocolSpec* newL4PortSpecFromString(uint8_t direction, const char* text);

 protected:
  CQrelFWProtocolSpec(uint8_t direction, bool negate);

  std::string notPrefix() const { return m_negate ? "not " : ""; }
  // Zero-fills the payload, or returns false when it does not fit.
  bool beginPayload(void* buf, uint32_t size, uint32_t* written) const;

  uint8_t m_direction;
  uint8_t m_negate;
};

}  // namespace QrelFirewall
