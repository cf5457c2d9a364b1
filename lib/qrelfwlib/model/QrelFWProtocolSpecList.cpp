/*
 * Owns the specs of one rule direction or of the connection and writes them into a fixed-size
 * area. add admits one spec per type through a bit mask, while toMessage clears the area and hands
 * it to writePortArea or writeConnectionArea as m_is_port_spec says. That flag starts at 0 and
 * also decides getMsgSize, so setPortSpec has to come before sizing or writing a port list. Specs
 * of different types that compete for one slot pass add and are caught only when the area is
 * written.
 */
#include "model/QrelFWProtocolSpecList.h"

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWProtocolSpecDSCP.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// A negated port range for direction 1 has header 1 + 4 + 16 = 21, and 21 >> 3 gives kind 2. A
// zeroed header gives kNone, which the writers take as a free slot.
uint32_t headerKind(const uint8_t* area, uint32_t off) {
  return (ByteOrder::LE::get16(area, off) >> 3) & 0xff;
}

void traceWrite(const char* what) {
  if (LogLevel(FW_LOG_PROTOCOL) > 1) {
    Log(LOG_DEBUG, "[DEBUG(%s)]     wrote protocol spec: %s\n", LogName(FW_LOG_PROTOCOL), what);
  }
}

}  // namespace

CQrelFWProtocolSpecList::CQrelFWProtocolSpecList(uint8_t direction)
    : CQrelFWProtocolSpec(direction, false), m_mask(0), m_is_port_spec(0) {}

CQrelFWProtocolSpecList::~CQrelFWProtocolSpecList() = default;

bool CQrelFWProtocolSpecList::releasedWithArena() const {
  // One member or storage block from outside an arena makes the whole answer false.
  if (!CQrelFWProtocolSpec::releasedWithArena() || !StorageMadeInArena(m_specs)) return false;
  for (const auto& spec : m_specs) {
    if (!spec->releasedWithArena()) return false;
  }
  return true;
}

uint32_t CQrelFWProtocolSpecList::getMsgSize() const {
  return m_is_port_spec ? kPortAreaSize : kConnectionAreaSize;
}

uint32_t CQrelFWProtocolSpecList::getType() const {
  return FW_OBJ_PROTOSPEC_LIST;
}

std::string CQrelFWProtocolSpecList::toString() const {
  if (m_specs.empty()) return "";
  if (m_specs.size() == 1) return m_specs[0]->toString();
  std::string text = "with {";
  for (size_t i = 0; i < m_specs.size(); ++i) {
    if (i) text += ", ";
    text += m_specs[i]->toString();
  }
  return text + "}";
}

void CQrelFWProtocolSpecList::setDirection(uint8_t direction) {
  // The base call comes first, so a direction it refuses throws before a member has changed.
  CQrelFWProtocolSpec::setDirection(direction);
  for (auto& spec : m_specs) spec->setDirection(direction);
}

void CQrelFWProtocolSpecList::add(CQrelFWProtocolSpec* spec) {
  uint32_t bit = spec->getType() - FW_OBJ_PROTOSPEC_MIN;
  // A type below the minimum wraps to a huge unsigned number, so the limit of 64 refuses both ends
  // and keeps the shift within the mask.
  if (bit >= 64 || (m_mask & (1ull << bit))) {
    throw CDuplicateProtocolSpecException(static_cast<int>(spec->getType()));
  }
  m_specs.emplace_back(spec);
  m_mask |= 1ull << bit;
}

void CQrelFWProtocolSpecList::addAll(CQrelFWProtocolSpecList* other) {
  while (!other->m_specs.empty()) {
    // The spec is added here before `other` lets go: when add throws, `other` still owns it.
    // Without release, erase would delete a spec this list now holds.
    CQrelFWProtocolSpec* spec = other->m_specs.front().get();
    add(spec);
    other->m_specs.front().release();
    other->m_specs.erase(other->m_specs.begin());
  }
  other->m_mask = 0;
}

uint32_t CQrelFWProtocolSpecList::countSpecs(uint32_t kind) const {
  uint32_t n = 0;
  for (const auto& spec : m_specs) {
    if (kind == 0 || spec->getSpecKind() == kind) ++n;
  }
  return n;
}

void CQrelFWProtocolSpecList::remove(CQrelFWProtocolSpec*) {
  throw CUnsupportedException("deleting protocol spec is not supported!");
}

bool CQrelFWProtocolSpecList::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (size < getMsgSize()) return false;
  uint8_t* area = static_cast<uint8_t*>(buf);
  std::memset(area, 0, getMsgSize());
  if (m_is_port_spec) {
    writePortArea(area);
  } else {
    writeConnectionArea(area);
  }
  if (written) *written = getMsgSize();
  return true;
}

bool CQrelFWProtocolSpecList::writePortArea(uint8_t* area) const {
  static const char* const names[] = {"l4port", "l4port range", "l4port set"};
  for (const auto& spec : m_specs) {
    uint32_t type = spec->getType();
    // This test and the index into `names` need the three port types to have consecutive values.
    if (type < FW_OBJ_PROTOSPEC_L4PORT || type > FW_OBJ_PROTOSPEC_L4PORT_SET) continue;
    if (headerKind(area, 0) != kNone) throw CDuplicateProtocolSpecException(static_cast<int>(type));
    ByteOrder::LE::put16(area, 0, spec->recordHeader());
    spec->toMessage(area + kHeaderSize, kPortAreaSize - kHeaderSize, nullptr);
    traceWrite(names[type - FW_OBJ_PROTOSPEC_L4PORT]);
  }
  return true;
}

bool CQrelFWProtocolSpecList::writeConnectionArea(uint8_t* area) const {
  for (const auto& spec : m_specs) {
    uint32_t type = spec->getType();
    switch (type) {
      case FW_OBJ_PROTOSPEC_TCP_FLAGS:
      case FW_OBJ_PROTOSPEC_ICMP_TYPE: {
        // TCP flags and ICMP type share this slot, so whichever comes second throws.
        uint32_t held = headerKind(area, 4);
        if (held != kNone && held != spec->getSpecKind()) {
          throw CDuplicateProtocolSpecException(static_cast<int>(type));
        }
        ByteOrder::LE::put16(area, 4, spec->recordHeader());
        spec->toMessage(area + 6, 6, nullptr);
        traceWrite(type == FW_OBJ_PROTOSPEC_TCP_FLAGS ? "tcp flags" : "icmp type");
        break;
      }
      case FW_OBJ_PROTOSPEC_TCP_OPTIONS: {
        uint32_t held = headerKind(area, 12);
        if (held != kNone && held != kTCPOptions) {
          throw CDuplicateProtocolSpecException(static_cast<int>(type));
        }
        ByteOrder::LE::put16(area, 12, spec->recordHeader());
        spec->toMessage(area + 14, 42, nullptr);
        traceWrite("tcp options");
        break;
      }
      case FW_OBJ_PROTOSPEC_STATELESS:
        // Stateless and DSCP change only their own bits here: their toMessage would zero-fill all
        // 56 bytes and wipe specs already written.
        ByteOrder::LE::put8(area, 0, ByteOrder::LE::get8(area, 0) | 1);
        traceWrite("stateless");
        break;
      case FW_OBJ_PROTOSPEC_DSCP: {
        uint16_t value = static_cast<const CQrelFWProtocolSpecDSCP*>(spec.get())->getValue();
        uint16_t word = ByteOrder::LE::get16(area, 0);
        // The field under 0x7e0 is cleared first and the other bits stay: 46 on a stateless word
        // of 1 gives 0x05c1.
        ByteOrder::LE::put16(area, 0, static_cast<uint16_t>((word & ~(0x3f << 5)) | (value << 5)));
        traceWrite("dscp");
        break;
      }
      default:
        break;  // port specs belong to the port areas
    }
  }
  return true;
}

}  // namespace QrelFirewall
