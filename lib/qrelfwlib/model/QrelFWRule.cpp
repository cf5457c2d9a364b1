/*
 * Checks, prints and converts one firewall rule between its object form and the fixed-size kernel
 * record. Both ways of building a rule pass through the constructor, which runs checkParts before
 * it takes ownership of anything. newFromMsgBuf reads the parts out of a record, hands them to
 * that constructor, then applies the marks, address family and tag. toMessage goes the other way,
 * gathering match flags while it writes each part and storing them at the end. The flag bits and
 * area offsets used by the two must therefore stay in step.
 */
#include "model/QrelFWRule.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWProtocolSpecDSCP.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/StringConcatWarning.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// These bits record which spec lists were handed in. They only decide which debug lines toMessage
// writes, not what goes into the record.
constexpr uint8_t kConnectionGiven = 1;
constexpr uint8_t kSrcPortsGiven = 2;
constexpr uint8_t kDstPortsGiven = 4;

// The comparison is strict: traceOn(0) needs a log level of at least 1, traceOn(1) at least 2.
bool traceOn(int above) {
  return LogLevel(FW_LOG_RULE) > above;
}

// One walk per list: every rule is checked, and most lists are empty.
uint32_t specs(const CQrelFWProtocolSpecList* list, std::initializer_list<uint32_t> kinds) {
  uint32_t n = 0;
  // A null list counts as an empty one, so callers need not test for it.
  const uint32_t count = list ? list->getCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t kind = list->getSpec(i)->getSpecKind();
    // The kinds passed in one call must differ, or a single spec would be counted more than once.
    for (uint32_t wanted : kinds) n += kind == wanted ? 1 : 0;
  }
  return n;
}

uint32_t ports(const CQrelFWProtocolSpecList* list) {
  return specs(list, {CQrelFWProtocolSpec::kPort, CQrelFWProtocolSpec::kPortRange,
                      CQrelFWProtocolSpec::kPortSet});
}

bool isMAC(const CQrelFWAddress* a) {
  return a && a->isMAC();
}
bool isIP(const CQrelFWAddress* a) {
  return a && a->isIP();
}
bool isIPv4(const CQrelFWAddress* a) {
  return a && a->isIPv4();
}
bool isIPv6(const CQrelFWAddress* a) {
  return a && a->isIPv6();
}

}  // namespace

void CQrelFWRule::checkParts(uint32_t direction, const CQrelFWProtocol* protocol,
                             const CQrelFWProtocolSpecList* connectionSpecs,
                             const CQrelFWAddress* src, const CQrelFWProtocolSpecList* srcPorts,
                             const CQrelFWAddress* dst, const CQrelFWProtocolSpecList* dstPorts,
                             const CQrelFWRuleAction* action) {
  // toString uses the direction as an array index and toMessage shifts it into two bits, so a
  // value above 2 must not get into a rule.
  if (direction > 2) throw CInvalidRuleDirectionException(static_cast<int>(direction));
  // A missing action is judged as accept, the same default that toString and toMessage use.
  uint32_t actionId = action ? action->getActionId() : CQrelFWRuleAction::kAccept;
  bool nat = actionId == CQrelFWRuleAction::kSNAT || actionId == CQrelFWRuleAction::kDNAT;
  if (nat && !protocol->isLayer3()) throw CUnsupportedException("cannot accept layer2 NAT rule!");
  // Only out (2) is accepted here; inout (0) is refused as well, although it includes outgoing
  // traffic.
  if (actionId == CQrelFWRuleAction::kSNAT && direction != 2) {
    throw CUnsupportedException("SNAT rule direction is not out!");
  }
  const FWStatus_t mismatch = FW_STATUS_RULE_ADDRESS_MISMATCH;
  if (protocol->isLayer3()) {
    if (isMAC(src)) throw CUnsupportedException(mismatch, "layer3 rule src address is MAC");
    if (isMAC(dst)) throw CUnsupportedException(mismatch, "layer3 rule dst address is MAC");
  } else {
    if (isIP(src)) throw CUnsupportedException(mismatch, "layer2 rule src address is IP");
    if (isIP(dst)) throw CUnsupportedException(mismatch, "layer2 rule dst address is IP");
  }
  // The versions are compared only when both sides are IP addresses. A null side passes, so an
  // IPv6 source with no destination is accepted.
  if (isIP(src) && isIP(dst) && src->isIPv4() != dst->isIPv4()) {
    throw CUnsupportedException(mismatch, "rule src and dst are different version of IP addresses");
  }

  // A negated protocol does not count as known: "not 6" covers many protocols but not TCP, so it
  // cannot carry ports or TCP flags. The same holds for an undefined protocol and for an ethertype
  // that happens to be 6.
  bool known = protocol->isDefined() && protocol->isLayer3() && !protocol->isNegated();
  uint16_t number = protocol->getNumber();
  bool tcp = known && number == 6;
  bool udp = known && number == 17;
  // Protocol 1 is ICMP and 58 is ICMPv6; either one permits an ICMP type.
  bool icmp = known && (number == 1 || number == 58);
  uint32_t connPorts = ports(connectionSpecs);
  uint32_t tcpSpecs =
      specs(connectionSpecs, {CQrelFWProtocolSpec::kTCPFlags, CQrelFWProtocolSpec::kTCPOptions});
  uint32_t icmpSpecs = specs(connectionSpecs, {CQrelFWProtocolSpec::kICMPType});
  uint32_t dirPorts = ports(srcPorts) + ports(dstPorts);
  if (icmpSpecs && !icmp) {
    throw CUnsupportedException("cannot accept icmp type while icmp protocol is not specified");
  }
  // Ports need TCP or UDP, while the next test wants TCP alone. A UDP rule with a port and TCP
  // flags passes here and is refused there.
  if ((connPorts || dirPorts) && !tcp && !udp) {
    throw CUnsupportedException(
        "cannot accept tcp/udp port while tcp/udp protocol is not specified");
  }
  if (tcpSpecs && !tcp) {
    throw CUnsupportedException(
        "cannot accept tcp flags/options while tcp protocol is not specified");
  }
  // Ports may stand in the connection list or in the source and destination lists, but not in both
  // places. Source and destination ports together are fine, since they are summed into one count.
  if (connPorts && dirPorts) {
    throw CUnsupportedException(
        "cannot accept both connection-level and direction-level specification for port");
  }
}

CQrelFWRule::CQrelFWRule(uint32_t id, int32_t position, uint32_t direction,
                         CQrelFWProtocol* protocol, CQrelFWProtocolSpecList* connectionSpecs,
                         CQrelFWAddress* src, CQrelFWProtocolSpecList* srcPorts,
                         CQrelFWAddress* dst, CQrelFWProtocolSpecList* dstPorts,
                         CQrelFWRuleAction* action)
    : m_id(id),
      m_internal(0),
      m_position(position),
      m_af(0),
      m_direction(direction),
      m_givenLists(0),
      m_partsReleasedWithArena(false),
      m_tag() {
  // A rule without protocol matches any IP protocol.
  std::unique_ptr<CQrelFWProtocol> any;
  // The default is held by a smart pointer so that it is freed when checkParts throws. It is a
  // layer 3 protocol, so a rule with MAC addresses has to bring its own protocol object.
  if (!protocol) any = std::make_unique<CQrelFWProtocol>(false, 0, true, false);
  // This has to run while the members are still empty. If it throws, no member has taken a part,
  // and the caller can free them all without a double delete.
  checkParts(direction, protocol ? protocol : any.get(), connectionSpecs, src, srcPorts, dst,
             dstPorts, action);
  m_protocol = protocol ? std::unique_ptr<CQrelFWProtocol>(protocol) : std::move(any);
  m_connectionSpecs.reset(connectionSpecs);
  m_src.reset(src);
  m_srcPorts.reset(srcPorts);
  m_dst.reset(dst);
  m_dstPorts.reset(dstPorts);
  m_action.reset(action);
  if (connectionSpecs) m_givenLists |= kConnectionGiven;
  if (srcPorts) m_givenLists |= kSrcPortsGiven;
  if (dstPorts) m_givenLists |= kDstPortsGiven;
  if (m_srcPorts) m_srcPorts->setPortSpec(true);
  if (m_dstPorts) m_dstPorts->setPortSpec(true);
  // Has to come last, because it looks at the members filled in above.
  m_partsReleasedWithArena = checkPartsReleasedWithArena();
}

// The parts are the rule's own now, so each came from new.
bool CQrelFWRule::checkPartsReleasedWithArena() const {
  // A null part has nothing to release, so it does not stand in the way.
  auto released = [](const auto& part) { return !part || part->releasedWithArena(); };
  // The cast to const void* yields the start of the complete object, which is the address that new
  // returned, even if the pointer refers to a base part within it.
  return madeInArena(dynamic_cast<const void*>(m_protocol.get())) && released(m_connectionSpecs) &&
         released(m_src) && released(m_srcPorts) && released(m_dst) && released(m_dstPorts) &&
         released(m_action);
}

CQrelFWRule::~CQrelFWRule() = default;

uint32_t CQrelFWRule::getType() const {
  return FW_OBJ_RULE;
}

void CQrelFWRule::markSpecListsGiven() {
  // Sets all three bits whatever the constructor found, without creating any list.
  m_givenLists = kConnectionGiven | kSrcPortsGiven | kDstPortsGiven;
}

void CQrelFWRule::setInternal() {
  m_internal = 1;
  if (traceOn(0)) {
    Log(LOG_DEBUG, "[DEBUG(%s)] Setting rule %d as internal rule\n", LogName(FW_LOG_RULE),
        static_cast<int>(m_id));
  }
}

void CQrelFWRule::setAddressFamily(uint32_t af) {
  if (af > 2) {
    char text[64];
    std::snprintf(text, sizeof text, "unsupported address family %d", static_cast<int>(af));
    throw CUnsupportedException(FW_STATUS_INVALID_ADDRESS_FAMILY, text);
  }
  const CQrelFWAddress* src = m_src.get();
  const CQrelFWAddress* dst = m_dst.get();
  // Family 2 conflicts with an IPv4 address, 1 with an IPv6 address, and either of them with a MAC
  // address. Family 0 conflicts with nothing, and null addresses are not looked at.
  if ((af == 2 && (isIPv4(src) || isIPv4(dst))) || (af == 1 && (isIPv6(src) || isIPv6(dst))) ||
      (af != 0 && (isMAC(src) || isMAC(dst)))) {
    throw CUnsupportedException(FW_STATUS_INVALID_ADDRESS_FAMILY, "af conflicts with rule address");
  }
  // Assigned only after both checks, so a refused family leaves the old value in place. toString
  // indexes its family names with it.
  m_af = af;
  if (traceOn(0)) {
    Log(LOG_DEBUG, "[DEBUG(%s)] Setting rule %d address family to %d\n", LogName(FW_LOG_RULE),
        static_cast<int>(m_id), static_cast<int>(af));
  }
}

void CQrelFWRule::setTag(const char* tag) {
  // strncpy writes no terminator when the tag fills the space, so the last byte is set by hand. A
  // tag of 40 characters keeps its first 31.
  std::strncpy(m_tag, tag, kTagSize - 1);
  m_tag[kTagSize - 1] = '\0';
  if (traceOn(0)) {
    Log(LOG_DEBUG, "[DEBUG(%s)] Setting rule %d tag '%s'\n", LogName(FW_LOG_RULE),
        static_cast<int>(m_id), m_tag);
  }
}

void CQrelFWRule::setDirection(uint32_t direction) {
  // Keeps the value within the three entries of the direction table in toString.
  if (direction > 2) throw CInvalidRuleDirectionException(static_cast<int>(direction));
  m_direction = direction;
}

std::string CQrelFWRule::toString() const {
  static const char* const directions[] = {" inout", " in", " out"};
  static const char* const families[] = {"", " inet", " inet6"};
  // Id 5, position 2, direction 1 and family 1 start the text as "rule 5 at 2 in inet ". Family 0
  // adds no word at all.
  std::string text = "rule " + std::to_string(m_id) + " at " + std::to_string(m_position);
  text += directions[m_direction];
  text += families[m_af];
  text += " " + m_protocol->toString();
  // A list can exist and still have no text, so the text is tested rather than the pointer. This
  // avoids a doubled space in the statement.
  std::string part = m_connectionSpecs ? m_connectionSpecs->toString() : "";
  if (!part.empty()) text += " " + part;
  text += " from " + (m_src ? m_src->toString() : CQrelFWAddressAny().toString());
  part = m_srcPorts ? m_srcPorts->toString() : "";
  if (!part.empty()) text += " " + part;
  text += " to " + (m_dst ? m_dst->toString() : CQrelFWAddressAny().toString());
  part = m_dstPorts ? m_dstPorts->toString() : "";
  if (!part.empty()) text += " " + part;
  text += " " + (m_action ? m_action->toString() : std::string("accept"));
  if (m_tag[0]) text += std::string(" tag '") + m_tag + "'";
  text += ";";
  // The prefix puts the whole statement behind a "#", while the rest of the text stays the same as
  // for an ordinary rule.
  return m_internal ? "# internal # " + text : text;
}

bool CQrelFWRule::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  // The size is checked before anything is written, so a short buffer is left untouched, and so is
  // *written.
  if (size < getMsgSize()) return false;
  FWRule_t& record = *static_cast<FWRule_t*>(buf);
  // Parts that are absent below are simply skipped, so their fields must already be zero. Without
  // this, old buffer contents would be read back as specs or a tag.
  std::memset(record.raw, 0, getMsgSize());
  record.setId(m_id);
  record.setPosition(static_cast<uint32_t>(m_position));
  // The direction takes the top two bits: out (2) gives 0x80, which newFromMsgBuf shifts back down
  // to 2.
  uint8_t flags = static_cast<uint8_t>(m_direction << FWRule_t::kDirectionShift);
  uint8_t af = static_cast<uint8_t>(m_af & 3);
  uint8_t marks = 0;
  if (m_tag[0] != '\0') record.setTag(m_tag);  // else zero

  if (m_protocol->isLayer3()) flags |= FWRule_t::kLayer3;
  if (m_protocol->isDefined()) {
    flags |= FWRule_t::kProtocolDefined;
    // The layer picks which of two fields takes the number, and the kLayer3 flag tells the reader
    // which one to use.
    if (m_protocol->isLayer3()) {
      record.setProtocol(m_protocol->getNumber());
    } else {
      record.setEthertype(m_protocol->getNumber());
    }
    if (m_protocol->isNegated()) flags |= FWRule_t::kProtocolNegated;
  }
  if (m_connectionSpecs) {
    m_connectionSpecs->toMessage(record.connection(), CQrelFWProtocolSpecList::kConnectionAreaSize,
                                 nullptr);
  }
  if ((m_givenLists & kConnectionGiven) && traceOn(1)) {
    Log(LOG_DEBUG, "[DEBUG(%s)]     wrote rule protocol spec.\n", LogName(FW_LOG_RULE));
  }
  // Stands in for a null action. It is declared at this level because the action pointer may refer
  // to it until the last debug line that uses it.
  CQrelFWRuleActionAccept accept;
  const CQrelFWRuleAction* action = m_action ? m_action.get() : &accept;
  action->toMessage(record.action(), FWRuleAction_t::kSize, nullptr);
  if (traceOn(1)) {
    Log(LOG_DEBUG, "[DEBUG(%s)]     wrote rule action: %d.\n", LogName(FW_LOG_RULE),
        static_cast<int>(action->getActionId()));
  }
  // An "any" address is written like a null one: flag clear and area zero. It therefore comes back
  // from newFromMsgBuf as a null source.
  if (m_src && m_src->getType() != FW_OBJ_ADDRESS_ANY) {
    flags |= FWRule_t::kHasSource;
    m_src->toMessage(record.source(), FWAddress_t::kSize, nullptr);
    if (traceOn(1)) {
      Log(LOG_DEBUG, "[DEBUG(%s)]     wrote rule source: %d.\n", LogName(FW_LOG_RULE),
          static_cast<int>(m_src->getType()));
    }
  }
  if (m_dst && m_dst->getType() != FW_OBJ_ADDRESS_ANY) {
    flags |= FWRule_t::kHasDestination;
    m_dst->toMessage(record.destination(), FWAddress_t::kSize, nullptr);
  }
  // Without an explicit family, one is taken from the addresses and marked as derived. A rule with
  // only an IPv4 source gets family 1 plus the mark. checkParts has refused mixed versions, so the
  // two tests do not compete. m_af itself stays 0.
  if (m_af == 0) {
    if (isIPv4(m_src.get()) || isIPv4(m_dst.get())) {
      marks |= FWRule_t::kFamilyDerived;
      af = 1;
    }
    if (isIPv6(m_src.get()) || isIPv6(m_dst.get())) {
      marks |= FWRule_t::kFamilyDerived;
      af = 2;
    }
  }
  if (m_srcPorts)
    m_srcPorts->toMessage(record.sourcePorts(), CQrelFWProtocolSpecList::kPortAreaSize, nullptr);
  if ((m_givenLists & kSrcPortsGiven) && traceOn(1)) {
    // The value is read back from the record, not from the list, so a list that counts as given
    // but is null prints 0.
    Log(LOG_DEBUG, "[DEBUG(%s)]     wrote rule source port: %d.\n", LogName(FW_LOG_RULE),
        (ByteOrder::LE::get16(record.sourcePorts(), 0) >> 3) & 0xff);
  }
  if (m_dstPorts)
    m_dstPorts->toMessage(record.destinationPorts(), CQrelFWProtocolSpecList::kPortAreaSize,
                          nullptr);
  if ((m_givenLists & kDstPortsGiven) && traceOn(1)) {
    Log(LOG_DEBUG, "[DEBUG(%s)]     wrote rule destination port: %d.\n", LogName(FW_LOG_RULE),
        (ByteOrder::LE::get16(record.destinationPorts(), 0) >> 3) & 0xff);
  }
  // Stored only now because the protocol and address steps above each add bits to the flags.
  record.setMatchFlags(flags);
  record.setFamily(af);
  record.setMarks(marks);
  if (traceOn(0)) {
    Log(LOG_DEBUG, "[DEBUG(%s)]     wrote rule: %d.\n", LogName(FW_LOG_RULE),
        static_cast<int>(m_id));
  }
  if (written) *written = getMsgSize();
  return true;
}

namespace {

// One protocol spec of a rule area, added to `list` when the area holds one.
void readSpec(const uint8_t* at, int limit, CQrelFWProtocolSpecList* list) {
  // A null result means that the area holds no spec, and the list is left as it was.
  std::unique_ptr<CQrelFWProtocolSpec> protocolSpec(CQrelFWProtocolSpec::newFromMsgBuf(at, limit));
  if (!protocolSpec) return;
  // The smart pointer lets go only after add has returned, so the spec is freed if add throws.
  list->add(protocolSpec.get());
  protocolSpec.release();
}

void trace(const char* line) {
  if (traceOn(1)) Log(LOG_DEBUG, "[DEBUG(%s)] %s\n", LogName(FW_LOG_RULE), line);
}

}  // namespace

CQrelFWRule* CQrelFWRule::newFromMsgBuf(const FWRule_t* record) {
  // All three lists are built even if they stay empty. A rule read from a record therefore has
  // every given bit set and gets all the matching debug lines when written again.
  auto srcPorts = std::make_unique<CQrelFWProtocolSpecList>(1);
  auto dstPorts = std::make_unique<CQrelFWProtocolSpecList>(2);
  auto connection = std::make_unique<CQrelFWProtocolSpecList>(0);
  uint8_t flags = record->matchFlags();
  bool layer3 = (flags & FWRule_t::kLayer3) != 0;

  std::unique_ptr<CQrelFWProtocol> protocol;
  if (flags & FWRule_t::kProtocolDefined) {
    uint16_t number = layer3 ? record->protocol() : record->ethertype();
    protocol = std::make_unique<CQrelFWProtocol>(true, number, layer3,
                                                 (flags & FWRule_t::kProtocolNegated) != 0);
    if (traceOn(1)) {
      Log(LOG_DEBUG, "[DEBUG(%s)] reading rule protocol: %d\n", LogName(FW_LOG_RULE), number);
      Log(LOG_DEBUG, "[DEBUG(%s)] reading rule layer: %s\n", LogName(FW_LOG_RULE),
          layer3 ? "3" : "2");
    }
  } else {
    // The layer is kept even when no protocol is defined. Passing null instead would make the
    // constructor assume layer 3, and a layer 2 rule with MAC addresses would be refused.
    protocol = std::make_unique<CQrelFWProtocol>(false, 0, layer3, false);
  }

  uint32_t consumed = 0;
  std::unique_ptr<CQrelFWAddress> src, dst;
  // A clear flag leaves the pointer null, which toString prints as the "any" address; the bytes in
  // the area are not looked at.
  if (flags & FWRule_t::kHasSource) {
    src.reset(CQrelFWAddress::newFromMsgBuf(record->source(), FWAddress_t::kSize, &consumed));
    if (traceOn(1)) {
      Log(LOG_DEBUG, "[DEBUG(%s)] reading src address: %d\n", LogName(FW_LOG_RULE),
          static_cast<int>(src->getType()));
    }
  }
  if (flags & FWRule_t::kHasDestination) {
    dst.reset(CQrelFWAddress::newFromMsgBuf(record->destination(), FWAddress_t::kSize, &consumed));
    if (traceOn(1)) {
      Log(LOG_DEBUG, "[DEBUG(%s)] reading dst address: %d\n", LogName(FW_LOG_RULE),
          static_cast<int>(dst->getType()));
    }
  }

  trace("reading src port");
  readSpec(record->sourcePorts(), CQrelFWProtocolSpecList::kPortAreaSize, srcPorts.get());
  trace("reading dst port");
  readSpec(record->destinationPorts(), CQrelFWProtocolSpecList::kPortAreaSize, dstPorts.get());

  const uint8_t* area = record->connection();
  if (area[0] & 1) {
    trace("reading session stateless flag");
    connection->add(new CQrelFWProtocolSpecStateless());
  }
  // The value sits in bits 5 to 10 of the little-endian word. Bytes c0 05 make 0x05c0, and shifted
  // right by 5 that is 46. Zero is taken as no DSCP spec.
  uint8_t dscp = static_cast<uint8_t>((ByteOrder::LE::get16(area, 0) >> 5) & 0x3f);
  if (dscp) {
    trace("reading session dscp value");
    connection->add(new CQrelFWProtocolSpecDSCP(dscp));
  }
  trace("reading session tcp flags or icmp type/code");
  // The limit is what remains of the 56-byte area after the offset: 52 from offset 4, and 44 from
  // offset 12 below. Both must change together with the offsets.
  readSpec(area + 4, 52, connection.get());
  trace("reading session tcp options");
  readSpec(area + 12, 44, connection.get());

  trace("reading rule action");
  std::unique_ptr<CQrelFWRuleAction> action(
      CQrelFWRuleAction::newFromMsgBuf(record->action(), FWRuleAction_t::kSize, &consumed));

  // Two bits can also hold 3, as in flags of 0xc0; checkParts refuses that value.
  uint32_t direction = flags >> FWRule_t::kDirectionShift;
  // The smart pointers still own the parts during this call. If the constructor throws, they free
  // each part once; releasing them earlier would leak the parts.
  std::unique_ptr<CQrelFWRule> rule(new CQrelFWRule(
      record->id(), static_cast<int32_t>(record->position()), direction, protocol.get(),
      connection.get(), src.get(), srcPorts.get(), dst.get(), dstPorts.get(), action.get()));
  // The rule owns the parts from here on.
  protocol.release();
  connection.release();
  src.release();
  srcPorts.release();
  dst.release();
  dstPorts.release();
  action.release();

  uint8_t marks = record->marks();
  if (marks & FWRule_t::kInternal) rule->setInternal();
  // The mask lets 3 through, and setAddressFamily refuses it unless the family is marked as
  // derived.
  uint32_t af = record->family() & 3u;
  if (af != 0) {
    // A derived family is dropped, so the rule keeps family 0. Its text then shows no "inet" that
    // nobody asked for, and toMessage derives the family again.
    if (marks & FWRule_t::kFamilyDerived) {
      if (traceOn(1)) {
        Log(LOG_DEBUG, "[DEBUG(%s)] ignoring rule af: %d\n", LogName(FW_LOG_RULE),
            static_cast<int>(af));
      }
    } else {
      if (traceOn(1)) {
        Log(LOG_DEBUG, "[DEBUG(%s)] reading rule af: %d\n", LogName(FW_LOG_RULE),
            static_cast<int>(af));
      }
      // This can still throw when the family contradicts an address; the smart pointer then frees
      // the rule along with its parts.
      rule->setAddressFamily(af);
    }
  }
  rule->setTag(record->tag().c_str());
  return rule.release();
}

}  // namespace QrelFirewall
