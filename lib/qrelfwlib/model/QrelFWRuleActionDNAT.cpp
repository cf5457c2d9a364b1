/*
 * Builds, prints and encodes a destination NAT action that owns one address and may carry a port
 * or port range, a pool option and a persist value. The constructors settle two markers, m_hasPort
 * and m_portRange, and the text and record output consult those rather than the port numbers, so
 * port 0 can still be a given port. The record constructor and writeTarget use the same offsets
 * and flag bits and must change together. Reading the address and swapping it for a set reference
 * are shared with SNAT.
 */
#include "model/QrelFWRuleActionDNAT.h"

#include "byteorder/ByteOrder.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "model/StringConcatWarning.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

constexpr uint32_t kPortOffset = FWRuleAction_t::kNatPortOffset;
constexpr uint32_t kPortEndOffset = FWRuleAction_t::kNatPortEndOffset;
constexpr uint32_t kPortFlagsOffset = FWRuleAction_t::kNatPortFlagsOffset;
constexpr uint32_t kPersistOffset = FWRuleAction_t::kNatPersistOffset;
constexpr uint8_t kHasPort = 0x01;
constexpr uint8_t kPortRange = 0x02;

}  // namespace

CQrelFWRuleActionDNAT::CQrelFWRuleActionDNAT(CQrelFWAddress* natAddress, uint32_t poolOption,
                                             uint16_t port, uint16_t portEnd, uint16_t persist)
    : m_port(port),
      m_portEnd(portEnd),
      m_hasPort(1),
      m_portRange(1),
      m_poolOption(poolOption),
      m_persist(persist) {
  // The check comes before the pointer is taken: had the initializer list stored it, this throw
  // would delete an address the caller still owns. Equal ports pass.
  if (port > portEnd) throw CUnsupportedException("reversed port range");
  m_natAddress.reset(natAddress);
}

CQrelFWRuleActionDNAT::CQrelFWRuleActionDNAT(CQrelFWAddress* natAddress, uint32_t poolOption,
                                             uint16_t port, uint16_t persist)
    : m_natAddress(natAddress),
      m_port(port),
      m_portEnd(0),
      m_hasPort(1),
      m_portRange(0),
      m_poolOption(poolOption),
      m_persist(persist) {}

CQrelFWRuleActionDNAT::CQrelFWRuleActionDNAT(CQrelFWAddress* natAddress, uint32_t poolOption,
                                             uint16_t persist)
    : m_natAddress(natAddress),
      m_port(0),
      m_portEnd(0),
      m_hasPort(0),
      m_portRange(0),
      m_poolOption(poolOption),
      m_persist(persist) {}

// The address is read first, so a record bad in both places is refused for
// its address.
CQrelFWRuleActionDNAT::CQrelFWRuleActionDNAT(const FWRuleAction_t* record)
    : m_natAddress(readNatAddress(record)),
      m_port(0),
      m_portEnd(0),
      m_hasPort(0),
      m_portRange(0),
      m_poolOption(0),
      m_persist(0) {
  const uint8_t* r = record->raw;
  uint8_t portFlags = ByteOrder::LE::get8(r, kPortFlagsOffset);
  // A flag byte of 0x0f gives option 3 with port and range both set. Four bits allow 0 to 15,
  // though targetText names only 1 to 5.
  m_poolOption = (portFlags >> 2) & 0x0f;
  m_persist = ByteOrder::LE::get16(r, kPersistOffset);
  // The range bit counts only together with the port bit; alone it leaves both ports 0.
  if (portFlags & kHasPort) {
    m_hasPort = 1;
    m_port = ByteOrder::BE::get16(r, kPortOffset);
    if (portFlags & kPortRange) {
      m_portRange = 1;
      m_portEnd = ByteOrder::BE::get16(r, kPortEndOffset);
      if (m_port > m_portEnd) throw CUnsupportedException("reversed port range");
    }
  }
}

CQrelFWRuleActionDNAT::~CQrelFWRuleActionDNAT() = default;

CQrelFWAddress* CQrelFWRuleActionDNAT::replaceNatAddress(const char* addrSetId) {
  return swapNatAddressForSet(m_natAddress, addrSetId);
}

std::string CQrelFWRuleActionDNAT::targetText() const {
  std::string text = " " + m_natAddress->toString();
  if (m_hasPort) {
    text += " port " + std::to_string(m_port);
    if (m_portRange) text += "-" + std::to_string(m_portEnd);
  }
  // Option 0 prints nothing, not even a nonzero persist value, which writeTarget stores all the
  // same.
  if (m_poolOption != 0) {
    if (m_poolOption > 5) {
      text += " unknown";
    } else {
      text += std::string(" poolopt ") + rule_poolopt_name[m_poolOption];
      if (m_persist != 0) text += " " + std::to_string(m_persist);
    }
  }
  return text;
}

void CQrelFWRuleActionDNAT::writeTarget(uint8_t* record) const {
  m_natAddress->toMessage(record, FWAddress_t::kSize, nullptr);
  // Option 3 becomes 0x0c here, and a port range raises it to 0x0f.
  uint8_t portFlags = static_cast<uint8_t>((m_poolOption & 0x0f) << 2);
  ByteOrder::LE::put16(record, kPersistOffset, m_persist);
  if (m_hasPort) {
    portFlags |= kHasPort;
    ByteOrder::BE::put16(record, kPortOffset, m_port);
    if (m_portRange) {
      portFlags |= kHasPort | kPortRange;
      ByteOrder::BE::put16(record, kPortEndOffset, m_portEnd);
    }
  }
  ByteOrder::LE::put8(record, kPortFlagsOffset, portFlags);
}

}  // namespace QrelFirewall
