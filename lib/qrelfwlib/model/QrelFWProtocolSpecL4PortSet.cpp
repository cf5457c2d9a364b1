/*
 * Collects single ports and port ranges within a shared budget of slots and turns them into rule
 * text or a payload. The text, slot and packed-range constructors feed addPort and addPortRange,
 * which check the budget and then let insertSorted keep each array ascending and free of repeats.
 * toString and toMessage walk those arrays, ranges first, so the order in which members were added
 * does not show in the result. A port that lies inside a range is kept beside it, as the two
 * arrays are not compared.
 */
#include "model/QrelFWProtocolSpecL4PortSet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

namespace {

// Keeps `values[0, count)` ascending; false when `value` is already there.
// The caller has checked that one more fits.
template <typename T>
bool insertSorted(T* values, size_t& count, T value) {
  T* end = values + count;
  T* at = std::lower_bound(values, end, value);
  if (at != end && *at == value) return false;
  // The tail moves one place right from its last element back, because source and target overlap;
  // the array needs room for `count + 1` values.
  std::copy_backward(at, end, end + 1);
  *at = value;
  ++count;
  return true;
}

constexpr uint32_t kSlotsOffset = 2;
constexpr uint32_t kBitmapOffset = 32;

}  // namespace

CQrelFWProtocolSpecL4PortSet::CQrelFWProtocolSpecL4PortSet(uint8_t direction, bool negate)
    : CQrelFWProtocolSpec(direction, negate) {}

// Every token counts toward the 15 slots, repeats included (the set keeps
// one copy); reading stops once they are used up, and a token after that is
// refused rather than dropped.  The set's own limits apply to what it keeps.
CQrelFWProtocolSpecL4PortSet::CQrelFWProtocolSpecL4PortSet(uint8_t direction, const char* text)
    : CQrelFWProtocolSpec(direction, false) {
  // strtok_r writes into the string it splits, so it works on a copy and `text` stays whole for
  // the exceptions.
  std::string copy(text);
  uint32_t counted = 0;
  char* save = nullptr;
  for (char* token = strtok_r(copy.data(), " \t,", &save); token;
       token = strtok_r(nullptr, " \t,", &save)) {
    if (counted >= kMaxSlots) throw CTooManyL4PortException(static_cast<int>(counted + 1));
    // Only '-' marks a range in a set; a token such as 1000:2000 goes to string2port.
    bool range = std::strchr(token, '-') != nullptr;
    counted += range ? 2 : 1;
    int low = 0, high = 0;
    if (range) {
      if (!string2strictportrange(token, &low, &high)) throw CInvalidL4PortException(text);
      addPortRange(static_cast<uint16_t>(low), static_cast<uint16_t>(high));
    } else {
      if (!string2port(token, &low)) throw CInvalidL4PortException(text);
      addPort(static_cast<uint16_t>(low));
    }
  }
}

CQrelFWProtocolSpecL4PortSet::CQrelFWProtocolSpecL4PortSet(uint8_t direction, const uint16_t* slots,
                                                           uint32_t count, uint16_t rangeBitmap,
                                                           bool negate)
    : CQrelFWProtocolSpec(direction, negate) {
  if (count > kMaxSlots) throw CTooManyL4PortException(static_cast<int>(count));
  for (uint32_t i = 0; i < count;) {
    if (rangeBitmap & (1u << i)) {
      // A range's low slot must be followed by a slot inside `count` that is not itself marked and
      // holds a higher port. With slots 80, 1000, 2000 and bitmap 2, slot 0 is a port and slots 1
      // and 2 are the range 1000-2000.
      if ((rangeBitmap & (1u << (i + 1))) || i + 1 >= count || slots[i] >= slots[i + 1]) {
        throw CInvalidL4PortException(static_cast<unsigned>(slots[i]));
      }
      addPortRange(slots[i], slots[i + 1]);
      i += 2;
    } else {
      addPort(slots[i]);
      i += 1;
    }
  }
}

CQrelFWProtocolSpecL4PortSet::CQrelFWProtocolSpecL4PortSet(uint8_t direction,
                                                           const uint32_t* ranges, uint32_t count,
                                                           bool negate)
    : CQrelFWProtocolSpec(direction, negate) {
  // Seven ranges fill 14 slots; an eighth would need 16.
  if (count > kMaxSlots / 2) throw CTooManyL4PortException(static_cast<int>(count));
  for (uint32_t i = 0; i < count; ++i) addPortRange(ranges[i]);
}

uint32_t CQrelFWProtocolSpecL4PortSet::getSlotCount() const {
  return static_cast<uint32_t>(m_portCount + 2 * m_rangeCount);
}

bool CQrelFWProtocolSpecL4PortSet::addPort(uint16_t port) {
  uint32_t needed = getSlotCount() + 1;
  if (needed > kMaxSlots) throw CTooManyL4PortException(static_cast<int>(needed));
  return insertSorted(m_ports, m_portCount, port);
}

bool CQrelFWProtocolSpecL4PortSet::addPortRange(uint16_t low, uint16_t high) {
  // High in the upper half sorts ranges by high port first: 50-60 comes before 1-100. The order of
  // the two ends is not checked here.
  return addPortRange((static_cast<uint32_t>(high) << 16) | low);
}

bool CQrelFWProtocolSpecL4PortSet::addPortRange(uint32_t packed) {
  uint32_t needed = getSlotCount() + 2;
  if (needed > kMaxSlots) throw CTooManyL4PortException(static_cast<int>(needed));
  return insertSorted(m_ranges, m_rangeCount, packed);
}

uint32_t CQrelFWProtocolSpecL4PortSet::getType() const {
  return FW_OBJ_PROTOSPEC_L4PORT_SET;
}

std::string CQrelFWProtocolSpecL4PortSet::toString() const {
  if (m_portCount == 0 && m_rangeCount == 0) return "";
  std::string text = notPrefix() + "port {";
  bool first = true;
  for (uint32_t r : getRanges()) {
    text += (first ? "" : ", ") + std::to_string(r & 0xffff) + "-" + std::to_string(r >> 16);
    first = false;
  }
  for (uint16_t p : getPorts()) {
    text += (first ? "" : ", ") + std::to_string(p);
    first = false;
  }
  return text + "}";
}

bool CQrelFWProtocolSpecL4PortSet::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (!beginPayload(buf, size, written)) return false;
  ByteOrder::LE::put8(buf, 0, static_cast<uint8_t>(getSlotCount()));
  uint32_t slot = 0, bitmap = 0;
  for (uint32_t r : getRanges()) {
    // Marks the low slot before `slot` moves on. The range 1000-2000 with port 80 gives 3 slots
    // used, slots 1000, 2000, 80 and bitmap 1.
    bitmap |= 1u << slot;
    ByteOrder::BE::put16(buf, kSlotsOffset + 2 * slot++, static_cast<uint16_t>(r & 0xffff));
    ByteOrder::BE::put16(buf, kSlotsOffset + 2 * slot++, static_cast<uint16_t>(r >> 16));
  }
  for (uint16_t p : getPorts()) ByteOrder::BE::put16(buf, kSlotsOffset + 2 * slot++, p);
  ByteOrder::LE::put32(buf, kBitmapOffset, bitmap);
  return true;
}

}  // namespace QrelFirewall
