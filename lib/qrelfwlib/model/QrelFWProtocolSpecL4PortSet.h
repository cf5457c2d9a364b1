// CQrelFWProtocolSpecL4PortSet: single TCP/UDP ports and port ranges in at
// most 15 slots (a port takes one, a range two).  Ranges are kept packed as
// high << 16 | low.
//
// Payload (36 bytes): u8 slots used, u8 0, 15 u16 slots in network order
// (every range as low then high in ascending packed order, then the single
// ports ascending, unused slots 0), u32 bitmap with bit i set where slot i
// holds the low port of a range.  Text "port {ranges, ports}"; an empty set
// has no text at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/QrelFWProtocolSpec.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecL4PortSet : public CQrelFWProtocolSpec {
 public:
  static constexpr uint32_t kMaxSlots = 15;

  CQrelFWProtocolSpecL4PortSet(uint8_t direction, bool negate);
  // Ports and low-high ranges separated by blanks, tabs or commas; not negated.
  CQrelFWProtocolSpecL4PortSet(uint8_t direction, const char* text);
  // The slots of a payload.
  CQrelFWProtocolSpecL4PortSet(uint8_t direction, const uint16_t* slots, uint32_t count,
                               uint16_t rangeBitmap, bool negate);
  // At most 7 packed ranges.
  CQrelFWProtocolSpecL4PortSet(uint8_t direction, const uint32_t* ranges, uint32_t count,
                               bool negate);

  uint32_t getMsgSize() const override { return 36; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  uint32_t getSpecKind() const override { return kPortSet; }

  // False when already present; CTooManyL4PortException past 15 slots.
  bool addPort(uint16_t port);
  bool addPortRange(uint16_t low, uint16_t high);
  bool addPortRange(uint32_t packed);

  uint32_t getSlotCount() const;
  // Ascending, without duplicates.
  std::span<const uint16_t> getPorts() const { return {m_ports, m_portCount}; }
  std::span<const uint32_t> getRanges() const { return {m_ranges, m_rangeCount}; }

 private:
  // Sorted in place: the slot limit keeps them small, and a rule file holds
  // many sets, so no member of theirs costs an allocation.
  uint16_t m_ports[kMaxSlots] = {};
  uint32_t m_ranges[kMaxSlots / 2] = {};
  size_t m_portCount = 0;
  size_t m_rangeCount = 0;
};

}  // namespace QrelFirewall
