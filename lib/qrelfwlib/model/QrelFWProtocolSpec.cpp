/*
 * Turns protocol match records and port texts into the matching protocol spec object, and supplies
 * the header and buffer preparation for writing such records. Reading goes from the 16-bit header
 * to a table entry chosen by kind, then to a small reader that decodes the payload. recordHeader
 * and newFromMsgBuf must agree on the header bits, and each reader must stay within the payload
 * size its table entry states.
 */
#include "model/QrelFWProtocolSpec.h"

#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "model/KindTable.h"
#include "model/QrelFWProtocolSpecICMPType.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecL4PortRange.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecTCPFlags.h"
#include "model/QrelFWProtocolSpecTCPOptions.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

namespace {

CQrelFWProtocolSpec* readPort(uint8_t direction, bool negate, const uint8_t* p) {
  return new CQrelFWProtocolSpecL4Port(direction, ByteOrder::BE::get16(p, 0), negate);
}

// Reads 4 of the 6 payload bytes; the ports are in network order, unlike the little-endian header.
CQrelFWProtocolSpec* readPortRange(uint8_t direction, bool negate, const uint8_t* p) {
  return new CQrelFWProtocolSpecL4PortRange(direction, ByteOrder::BE::get16(p, 0),
                                            ByteOrder::BE::get16(p, 2), negate);
}

CQrelFWProtocolSpec* readPortSet(uint8_t direction, bool negate, const uint8_t* p) {
  uint16_t slots[CQrelFWProtocolSpecL4PortSet::kMaxSlots];
  for (uint32_t i = 0; i < CQrelFWProtocolSpecL4PortSet::kMaxSlots; ++i) {
    slots[i] = ByteOrder::BE::get16(p, 2 + 2 * i);
  }
  // Only the low half of the little-endian word at 32 is kept. That word ends at byte 36, which is
  // the payload size the table demands.
  uint16_t bitmap = static_cast<uint16_t>(ByteOrder::LE::get32(p, 32) & 0xffff);
  return new CQrelFWProtocolSpecL4PortSet(direction, slots, ByteOrder::LE::get8(p, 0) & 0x0f,
                                          bitmap, negate);
}

CQrelFWProtocolSpec* readTCPFlags(uint8_t direction, bool negate, const uint8_t* p) {
  // The mask keeps nine flag bits and drops the rest of the word.
  return new CQrelFWProtocolSpecTCPFlags(
      direction, static_cast<uint16_t>(ByteOrder::LE::get16(p, 0) & 0x1ff), negate);
}

CQrelFWProtocolSpec* readTCPOptions(uint8_t direction, bool negate, const uint8_t* p) {
  // The pointer leads into the caller's buffer; of the 42 payload bytes, 40 remain from p + 2 on.
  return new CQrelFWProtocolSpecTCPOptions(direction, p + 2, ByteOrder::LE::get16(p, 0), negate);
}

CQrelFWProtocolSpec* readICMPType(uint8_t direction, bool negate, const uint8_t* p) {
  // Byte 5 counts only when the bit of value 2 is set in byte 0. Otherwise the constructor without
  // it is used, so an absent value is not mistaken for zero.
  if (ByteOrder::LE::get8(p, 0) & 2) {
    return new CQrelFWProtocolSpecICMPType(direction, ByteOrder::LE::get8(p, 4),
                                           ByteOrder::LE::get8(p, 5), negate);
  }
  return new CQrelFWProtocolSpecICMPType(direction, ByteOrder::LE::get8(p, 4), negate);
}

// The classes that read a protocol record, by the kind in its header, with
// the payload bytes that follow the header.
struct SpecKind {
  uint32_t code;
  uint32_t payload;
  CQrelFWProtocolSpec* (*read)(uint8_t direction, bool negate, const uint8_t* payload);
};

// A payload size here is a minimum that newFromMsgBuf checks before it calls the reader, so a
// reader that is changed to look further needs a larger number.
constexpr SpecKind kSpecKinds[] = {
    {CQrelFWProtocolSpec::kPort, 2, readPort},
    {CQrelFWProtocolSpec::kPortRange, 6, readPortRange},
    {CQrelFWProtocolSpec::kPortSet, 36, readPortSet},
    {CQrelFWProtocolSpec::kTCPFlags, 6, readTCPFlags},
    {CQrelFWProtocolSpec::kTCPOptions, 42, readTCPOptions},
    {CQrelFWProtocolSpec::kICMPType, 6, readICMPType},
};

}  // namespace

CQrelFWProtocolSpec::CQrelFWProtocolSpec(uint8_t direction, bool negate)
    : m_direction(direction), m_negate(negate ? 1 : 0) {
  if (direction > 2) throw CInvalidProtocolSpecDirException(direction);
}

void CQrelFWProtocolSpec::setDirection(uint8_t direction) {
  // The same limit as in the constructor. Without it recordHeader would cut a direction to two
  // bits, and 5 would go out as 1.
  if (direction > 2) throw CInvalidProtocolSpecDirException(direction);
  m_direction = direction;
}

// Bits 0 and 1 hold the direction, bit 2 the negation and bits 3 to 10 the kind. Direction 1,
// negated, with kind 3 gives 1 + 4 + 24 = 29, and newFromMsgBuf takes the same three values back
// out.
uint16_t CQrelFWProtocolSpec::recordHeader() const {
  return static_cast<uint16_t>((m_direction & 3) | (m_negate ? 4 : 0) |
                               ((getSpecKind() & 0xff) << 3));
}

bool CQrelFWProtocolSpec::beginPayload(void* buf, uint32_t size, uint32_t* written) const {
  if (size < getMsgSize()) return false;
  // Clears the whole record, so bytes that are not filled in afterwards go out as zero.
  std::memset(buf, 0, getMsgSize());
  if (written) *written = getMsgSize();
  return true;
}

CQrelFWProtocolSpec* CQrelFWProtocolSpec::newFromMsgBuf(const void* rec, int size) {
  // A size of 0 or 1 cannot hold the 16-bit header and means no spec, as does kind kNone below;
  // the caller must expect null.
  if (size == 0 || size == 1) return nullptr;
  uint16_t header = ByteOrder::LE::get16(rec, 0);
  uint8_t direction = header & 3;
  bool negate = (header & 4) != 0;
  uint32_t kind = (header >> 3) & 0xff;
  if (kind == kNone) return nullptr;
  const SpecKind* known = FindKind(kSpecKinds, kind);
  if (known == nullptr) throw CUnknownProtocolSpecTypeException(static_cast<int>(kind));
  // A negative size means the length is not stated and skips this check, so the caller must then
  // know that the record holds the full payload.
  if (size >= 0 && static_cast<uint32_t>(size) - kHeaderSize < known->payload) {
    throw CInsufficientMsgBufException(known->payload, static_cast<uint32_t>(size) - kHeaderSize);
  }
  return known->read(direction, negate, static_cast<const uint8_t*>(rec) + kHeaderSize);
}

CQrelFWProtocolSpec* CQrelFWProtocolSpec::newL4PortSpecFromString(uint8_t direction,
                                                                  const char* text) {
  // "80" becomes a single port and "80,443" a port set. A text with '-' or ':' is left to
  // string2portrange, even if it also has a comma.
  if (!std::strchr(text, '-') && !std::strchr(text, ':')) {
    if (!std::strchr(text, ',')) return new CQrelFWProtocolSpecL4Port(direction, text);
    return new CQrelFWProtocolSpecL4PortSet(direction, text);
  }
  int low = 0, high = 0;
  if (!string2portrange(text, &low, &high)) throw CInvalidL4PortException(text);
  // A range whose ends are equal, such as 443 to 443, becomes a single port spec, so it is the
  // same kind of object as one made from "443".
  if (low == high) {
    return new CQrelFWProtocolSpecL4Port(direction, static_cast<uint16_t>(low), false);
  }
  return new CQrelFWProtocolSpecL4PortRange(direction, static_cast<uint16_t>(low),
                                            static_cast<uint16_t>(high), false);
}

}  // namespace QrelFirewall
