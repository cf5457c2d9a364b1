#include "model/QrelFWProtocolSpec.h"

#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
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

// Payload bytes after the header, by spec kind (0 for kinds with no record).
uint32_t payloadSize(uint32_t kind) {
  static const uint32_t sizes[] = {0, 2, 6, 36, 6, 42, 6};
  return kind < sizeof sizes / sizeof sizes[0] ? sizes[kind] : 0;
}

}  // namespace

CQrelFWProtocolSpec::CQrelFWProtocolSpec(uint8_t direction, bool negate)
    : m_direction(direction), m_negate(negate ? 1 : 0) {
  if (direction > 2) throw CInvalidProtocolSpecDirException(direction);
}

void CQrelFWProtocolSpec::setDirection(uint8_t direction) {
  if (direction > 2) throw CInvalidProtocolSpecDirException(direction);
  m_direction = direction;
}

uint16_t CQrelFWProtocolSpec::recordHeader() const {
  return static_cast<uint16_t>((m_direction & 3) | (m_negate ? 4 : 0) |
                               ((getSpecKind() & 0xff) << 3));
}

bool CQrelFWProtocolSpec::beginPayload(void* buf, uint32_t size, uint32_t* written) const {
  if (size < getMsgSize()) return false;
  std::memset(buf, 0, getMsgSize());
  if (written) *written = getMsgSize();
  return true;
}

CQrelFWProtocolSpec* CQrelFWProtocolSpec::newFromMsgBuf(const void* rec, int size) {
  if (size == 0 || size == 1) return nullptr;
  uint16_t header = ByteOrder::LE::get16(rec, 0);
  uint8_t direction = header & 3;
  bool negate = (header & 4) != 0;
  uint32_t kind = (header >> 3) & 0xff;
  if (kind == kNone) return nullptr;
  if (kind > kICMPType) throw CUnknownProtocolSpecTypeException(static_cast<int>(kind));
  uint32_t payload = payloadSize(kind);
  if (size >= 0 && static_cast<uint32_t>(size) - kHeaderSize < payload) {
    throw CInsufficientMsgBufException(payload, static_cast<uint32_t>(size) - kHeaderSize);
  }
  const uint8_t* p = static_cast<const uint8_t*>(rec) + kHeaderSize;
  switch (kind) {
    case kPort:
      return new CQrelFWProtocolSpecL4Port(direction, ByteOrder::BE::get16(p, 0), negate);
    case kPortRange:
      return new CQrelFWProtocolSpecL4PortRange(direction, ByteOrder::BE::get16(p, 0),
                                                ByteOrder::BE::get16(p, 2), negate);
    case kPortSet: {
      uint16_t slots[CQrelFWProtocolSpecL4PortSet::kMaxSlots];
      for (uint32_t i = 0; i < CQrelFWProtocolSpecL4PortSet::kMaxSlots; ++i) {
        slots[i] = ByteOrder::BE::get16(p, 2 + 2 * i);
      }
      uint16_t bitmap = static_cast<uint16_t>(ByteOrder::LE::get32(p, 32) & 0xffff);
      return new CQrelFWProtocolSpecL4PortSet(direction, slots, ByteOrder::LE::get8(p, 0) & 0x0f,
                                              bitmap, negate);
    }
    case kTCPFlags:
      return new CQrelFWProtocolSpecTCPFlags(
          direction, static_cast<uint16_t>(ByteOrder::LE::get16(p, 0) & 0x1ff), negate);
    case kTCPOptions:
      return new CQrelFWProtocolSpecTCPOptions(direction, p + 2, ByteOrder::LE::get16(p, 0),
                                               negate);
    default:  // kICMPType
      if (ByteOrder::LE::get8(p, 0) & 2) {
        return new CQrelFWProtocolSpecICMPType(direction, ByteOrder::LE::get8(p, 4),
                                               ByteOrder::LE::get8(p, 5), negate);
      }
      return new CQrelFWProtocolSpecICMPType(direction, ByteOrder::LE::get8(p, 4), negate);
  }
}

CQrelFWProtocolSpec* CQrelFWProtocolSpec::newL4PortSpecFromString(uint8_t direction,
                                                                  const char* text) {
  if (!std::strchr(text, '-') && !std::strchr(text, ':')) {
    if (!std::strchr(text, ',')) return new CQrelFWProtocolSpecL4Port(direction, text);
    return new CQrelFWProtocolSpecL4PortSet(direction, text);
  }
  int low = 0, high = 0;
  if (!string2portrange(text, &low, &high)) throw CInvalidL4PortException(text);
  if (low == high) {
    return new CQrelFWProtocolSpecL4Port(direction, static_cast<uint16_t>(low), false);
  }
  return new CQrelFWProtocolSpecL4PortRange(direction, static_cast<uint16_t>(low),
                                            static_cast<uint16_t>(high), false);
}

}  // namespace QrelFirewall
