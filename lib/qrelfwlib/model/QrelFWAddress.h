// CQrelFWAddress: base of every address of a rule, a rule action or an
// address set, with its 40-byte record FWAddress_t.
//
// Record: u16 type at 0 (the object type id of the single address classes),
// flags at 2 (bit 0 "not"; the writer keeps bits 1-7 as it finds them), a
// payload from 4 per type.  A writer touches only those fields; the "any"
// address writes its type only.  Readers (`newFromMsgBuf`) run the same
// checks as the constructors for caller input.
#pragma once

#include <cstdint>
#include <string>

#include "model/IQrelFWObject.h"
#include "model/ObjectArena.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWAddress : public IQrelFWObject, public ArenaAllocated {
 public:
  static constexpr uint32_t kTypeOffset = 0;
  static constexpr uint32_t kFlagsOffset = 2;
  static constexpr uint32_t kPayloadOffset = 4;
  static constexpr uint8_t kFlagNegate = 0x01;

  uint32_t getMsgSize() const override { return FWAddress_t::kSize; }
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  virtual bool isIP() const { return false; }
  virtual bool isMAC() const { return false; }
  virtual bool isAddrSet() const { return false; }
  virtual bool isIPv4() const { return false; }
  virtual bool isIPv6() const { return false; }
  // Made in an arena, holding no more than its fields (ArenaAllocated).
  virtual bool releasedWithArena() const { return madeInArena(dynamic_cast<const void*>(this)); }
  // True when this address sorts before `other`: by type id, then plain before
  // negated, then by the payload fields of the class.
  virtual bool compare(const CQrelFWAddress* other) const;

  bool isNegated() const { return m_negate != 0; }
  // The rule text's "not" forms negate an address after building it.
  void setNegate(bool negate) { m_negate = negate ? 1 : 0; }

  // The object for a record of type 0-9 or 11; anything else throws
  // CInvalidAddressException("unknown address type", type).
  static CQrelFWAddress* newFromMsgBuf(const FWAddress_t* record);
  // Null with *consumed 0 when fewer than 40 bytes remain; else reads one record.
  static CQrelFWAddress* newFromMsgBuf(const void* buf, uint32_t size, uint32_t* consumed);
  // A non-negated address from plain text of an IP (kind 1) or MAC (kind 2) set.
  static CQrelFWAddress* newFromString(FWAddrSetType_t kind, const char* text);

  // Name of a record type for debug lines ("unknown" past 11).
  static const char* recordTypeName(uint32_t type);

 protected:
  explicit CQrelFWAddress(bool negate) : m_negate(negate ? 1 : 0) {}

  // Record readers' common part: the negate flag of a record.
  static bool recordNegated(const FWAddress_t* record);
  // "not " for a negated address, else nothing.
  std::string notPrefix() const { return m_negate ? "not " : ""; }

  // Writes the type's payload into the 40-byte record.
  virtual void writePayload(uint8_t* record) const = 0;
  // Payload order against an address of the same class.
  virtual bool comparePayload(const CQrelFWAddress* other) const = 0;

  uint8_t m_negate;
};

}  // namespace QrelFirewall
