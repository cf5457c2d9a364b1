/*
 * Builds one kernel rule record from a parsed tarn rule. ConvertRuleRecord zeroes the record and
 * then fills it step by step: layer and direction, protocol with ports and ICMP fields, both
 * address sides, the action, the optional fields and last the scope. Each step writes straight
 * into the same FWRule_t and adds its own flag bits, so the steps rely on the zeroed start and on
 * not disturbing each other's bits. The action must follow the address sides, because a balanced
 * DNAT moves the destination that was just written. Address sides and scope names are resolved
 * through the caller's IQrelFWRuleSetSides.
 */
#include "config/PBRuleRecordConverter.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "config/QrelFWProtoBufRuleSetLog.h"
#include "config/QrelFWProtoBufRuleSetNames.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWProtocolSpec.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWRuleAction.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilNumbers.h"
#include "trie/PBAddrSet.h"

namespace QrelFirewall {

namespace {

// Room left in a port area once its header is taken off. The port set is written right behind the
// header, so this is the bound that keeps it inside the area.
constexpr size_t kPortSpecSize =
    CQrelFWProtocolSpecList::kPortAreaSize - CQrelFWProtocolSpec::kHeaderSize;
constexpr uint8_t kDynappOn = CQrelFWRuleAction::kFlagDynapp;
// Counts list entries, not ports: "80" and "1000-2000" use up one each.
constexpr size_t kMaxPortEntries = 15;
constexpr uint8_t kDirectionOut = 2;
// Pool codes go into bits 2 to 5 of the NAT port flags byte, so a code must fit in four bits.
constexpr uint8_t kPoolRoundRobin = 4, kPoolLeastConnections = 5, kPoolRandom = 2;

// Reads the byte back first so that bits set by earlier steps survive; a plain put8 would wipe
// them.
void orByte(uint8_t* r, size_t off, uint8_t bits) {
  ByteOrder::LE::put8(r, off, static_cast<uint8_t>(ByteOrder::LE::get8(r, off) | bits));
}

// Clears only the named bits: 0x07 with bits 0x02 becomes 0x05.
void clearByte(uint8_t* r, size_t off, uint8_t bits) {
  ByteOrder::LE::put8(r, off, static_cast<uint8_t>(ByteOrder::LE::get8(r, off) & ~bits));
}

// Packs direction into bits 0-1, negation into bit 2 and the kind into bits 3-10. Direction 2,
// negated, with kind 1 gives 2 | 4 | 8 = 0x0E.
uint16_t portHeader(uint8_t direction, bool negate, uint32_t kind) {
  return static_cast<uint16_t>((direction & 3) | (negate ? 4 : 0) | ((kind & 0xff) << 3));
}

// Lets convertPorts serve both sides. The area points into the rule record and is filled in place,
// so the record must outlive this struct.
struct PortSide {
  const char* name;  // "src" or "dst"
  uint8_t direction;
  uint8_t* area;  // the rule's port area of that side
};

// Writes one side's port list into its area. The checks run in a fixed order (layer, protocol,
// entry count, then each entry), and the first that fails decides which status the caller sees. A
// single entry is written by PortString2Spec; longer lists are gathered in a port set first.
void convertPorts(const google::protobuf::RepeatedPtrField<std::string>& entries, bool hasNot,
                  bool notValue, bool isLayer2, uint16_t protocol, const PortSide& side,
                  const RuleRecordOptions& options) {
  // An empty list leaves before the layer and protocol checks, so layer 2 and ICMP rules pass as
  // long as they name no ports.
  if (entries.empty()) return;
  if (isLayer2)
    RuleSetRefuse(FW_STATUS_INVALID_L4_PORT, "layer2 rule has %s TCP/UDP ports", side.name);
  if (protocol != 6 && protocol != 17)
    RuleSetRefuse(FW_STATUS_INVALID_L4_PORT, "%s port defined for non-TCP/non-UDP protocol",
                  side.name);
  bool negate = hasNot && notValue;
  if (negate && options.lenientPorts) PB_DEBUG(options.trace, "  not %s ports\n", side.name);
  // The count is checked before any entry is parsed: 15 entries pass, while 16 are refused even if
  // one of them is malformed too.
  if (static_cast<size_t>(entries.size()) > kMaxPortEntries)
    throw CTooManyL4PortException(entries.size());
  if (negate && !options.lenientPorts) PB_DEBUG(options.trace, "  not %s ports\n", side.name);
  // PortString2Spec gets the start of the area together with the direction and negation. Returning
  // here keeps the port set header further down from being written over its result.
  if (entries.size() == 1) {
    const std::string& entry = entries.Get(0);
    if (!CQrelFWProtoBuf::PortString2Spec(side.direction, entry.c_str(), side.area, negate))
      throw CInvalidL4PortException(entry);
    PB_DEBUG(1, "  %s ports: %s\n", side.name, entry.c_str());
    return;
  }
  CQrelFWProtocolSpecL4PortSet set(side.direction, negate);
  for (int i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries.Get(i);
    int low = 0, high = 0;
    // A dash anywhere makes the entry a range, so "1000-2000" takes this branch and "80" the other
    // one.
    if (entry.find('-') != std::string::npos) {
      const bool parsed = options.lenientPorts ? string2portrange(entry.c_str(), &low, &high)
                                               : string2strictportrange(entry.c_str(), &low, &high);
      if (!parsed) throw CInvalidL4PortException(entry);
      // The record has no range of one port; the port itself says the same.
      if (low == high)
        set.addPort(static_cast<uint16_t>(low));
      else
        set.addPortRange(static_cast<uint16_t>(low), static_cast<uint16_t>(high));
      PB_DEBUG(1, "  %s ports[%d]: %ld-%ld\n", side.name, i, static_cast<long>(low),
               static_cast<long>(high));
    } else {
      if (!string2port(entry.c_str(), &low)) throw CInvalidL4PortException(entry);
      set.addPort(static_cast<uint16_t>(low));
      PB_DEBUG(1, "  %s ports[%d]: %ld\n", side.name, i, static_cast<long>(low));
    }
  }
  // The set fills only the part behind the header; the header itself is put separately below, and
  // both are needed for a complete area.
  set.toMessage(side.area + CQrelFWProtocolSpec::kHeaderSize, kPortSpecSize, nullptr);
  ByteOrder::LE::put16(side.area, 0,
                       portHeader(side.direction, negate, CQrelFWProtocolSpec::kPortSet));
}

// Stores the protocol number or ethertype, then checks and writes everything that hangs on it:
// ICMP fields, ports, TCP fields and the ALG. All those checks use the one value in number, so a
// change to how it is chosen affects each of them.
void convertProtocol(const tarn::ProtocolSpec& p, bool isLayer2, const RuleRecordOptions& options,
                     FWRule_t& r) {
  const int trace = options.trace;
  r.addMatchFlags(FWRule_t::kProtocolDefined);
  bool negated = p.has_notprotocol() && p.notprotocol();
  if (negated) r.addMatchFlags(FWRule_t::kProtocolNegated);
  const uint16_t given = static_cast<uint16_t>(p.protocolnumber());
  // Used by the trace lines only; the record gets the 16-bit value in either case.
  const int shown = options.storedProtocol ? p.protocolnumber() : given;
  if (isLayer2) {
    r.setEthertype(given);
    PB_DEBUG(trace, "  %sethertype 0x%04x\n", negated ? "not" : "", shown);
  } else {
    r.setProtocol(given);
    PB_DEBUG(trace, "  %sprotocol %d\n", negated ? "not" : "", shown);
  }
  // Reading back works only after the setter above has run. With storedProtocol, ethertype 0x0100
  // comes back byte-swapped as 0x0001, which equals ICMP's 1, and 0x3A00 comes back as 0x003A,
  // which is 58. Without it the number is compared as given.
  const uint16_t number = options.storedProtocol ? r.protocol() : given;
  // An ethertype is no IP protocol: ICMP matches exist on layer 3 only, but
  // for the stored reading, where an ethertype may read back as 1 or 58.
  if ((options.storedProtocol || !isLayer2) && (number == 1 || number == 58) && p.has_icmptype()) {
    // Direction 0, since an ICMP type belongs to neither the source nor the destination side.
    ByteOrder::LE::put16(r.raw, FWRule_t::kIcmpHeaderOffset,
                         portHeader(0, false, CQrelFWProtocolSpec::kICMPType));
    // Zero is a valid ICMP type (echo reply), so a zero byte cannot mean "not set"; bit 0 says
    // that a type is present and bit 1 below does the same for the code.
    orByte(r.raw, FWRule_t::kIcmpFlagsOffset, 0x01);
    ByteOrder::LE::put8(r.raw, FWRule_t::kIcmpTypeOffset, static_cast<uint8_t>(p.icmptype()));
    PB_DEBUG(trace, "  icmp type: %d\n", p.icmptype());
    // A code counts only beside a type: this test sits inside the type's block, so a code on its
    // own writes nothing.
    if (p.has_icmpcode()) {
      orByte(r.raw, FWRule_t::kIcmpFlagsOffset, 0x02);
      ByteOrder::LE::put8(r.raw, FWRule_t::kIcmpCodeOffset, static_cast<uint8_t>(p.icmpcode()));
      PB_DEBUG(trace, "  icmp code: %d\n", p.icmpcode());
    }
  }
  // Side codes 1 and 2 end up in the low bits of the port header. Passing number here is what
  // refuses ports on anything but TCP (6) and UDP (17).
  convertPorts(p.srcports(), p.has_notsrcports(), p.notsrcports(), isLayer2, number,
               {"src", 1, r.sourcePorts()}, options);
  convertPorts(p.dstports(), p.has_notdstports(), p.notdstports(), isLayer2, number,
               {"dst", 2, r.destinationPorts()}, options);
  // No bit of the flags or options reaches the record. These two blocks refuse a wrong protocol
  // and otherwise just warn.
  if (p.has_tcpflags()) {
    if (number != 6)
      RuleSetRefuse(FW_STATUS_INVALID_TCP_FLAGS, "TCP flag defined for non-TCP protocol");
    Log(LOG_WARNING, "[WARN] TCP flag is ignored for now\n");
  }
  if (p.tcpoptions_size() > 0) {
    if (number != 6)
      RuleSetRefuse(FW_STATUS_INVALID_TCP_OPTIONS, "TCP options defined for non-TCP protocol");
    Log(LOG_WARNING, "[WARN] TCP options is ignored for now\n");
  }
  // Both the name and the flags must be present; one without the other leaves the record's dynapp
  // field at zero.
  if (p.has_protocolname() && p.has_algflags()) {
    if (isLayer2) RuleSetRefuse(FW_STATUS_INVALID_RULE, "layer2 rule has ALG definition");
    // Unlike the layer 2 case this does not refuse the rule: the ALG is still looked up and stored
    // below.
    if (number != 6 && number != 17)
      Log(LOG_WARNING, "[WARN] ALG defined for non-TCP/non-UDP protocol\n");
    PB_DEBUG(trace, "  protocol %s with ALG flag 0x%x\n", p.protocolname().c_str(),
             static_cast<unsigned>(p.algflags()));
    uint32_t code = CQrelFWProtoBuf::ALGName2Type(p.protocolname().c_str());
    // The ALG code takes bits 4 to 11 and the flags the low four. Code 3 with flags 0x12 gives
    // 0x30 | 0x02 = 0x32.
    uint16_t dynapp = static_cast<uint16_t>((code & 0xff) << 4);
    // A code of 0 stores a dynapp of 0 and leaves the action flag off, so the given ALG flags are
    // dropped with it.
    if (code != 0) {
      dynapp = static_cast<uint16_t>(dynapp | (p.algflags() & 15));
      r.addActionFlags(kDynappOn);
    }
    r.setDynapp(dynapp);
  }
}

// The caller picks the flag bits: SNAT clears bit 0x01 only, while a DNAT without a port clause
// clears both 0x01 and 0x02.
void clearNatPort(FWRule_t& r, uint8_t flagBits) {
  ByteOrder::LE::put16(r.action(), FWRuleAction_t::kNatPortOffset, 0);
  ByteOrder::LE::put16(r.action(), FWRuleAction_t::kNatPortEndOffset, 0);
  clearByte(r.action(), FWRuleAction_t::kNatPortFlagsOffset, flagBits);
}

// The text after "port " (any case), or null.
const char* portClause(const std::string& target) {
  const char* at = strcasestr(target.c_str(), "port ");
  // Skips the five characters of "port ". The result points into the target's own buffer, so it is
  // valid only while that string lives unchanged.
  return at ? at + 5 : nullptr;
}

// Sets the NAT port fields of a DNAT in one of three forms, told apart by the low two flag bits:
// no port clause gives 0, a single port 0x01, and a range 0x03.
void convertDnatPort(const std::string& target, FWRule_t& r) {
  const char* text = portClause(target);
  if (!text) {
    clearNatPort(r, 0x03);
    return;
  }
  // Either separator sends the text to the range parser, so "80-90" and "80:90" both leave the
  // single port path.
  if (!std::strchr(text, '-') && !std::strchr(text, ':')) {
    int port = 0;
    if (!string2port(text, &port)) throw CInvalidL4PortException(text);
    // NAT ports are stored big-endian, unlike the little-endian fields around them: 8080 (0x1F90)
    // becomes the bytes 1F 90. Anything that reads them back must use the same order.
    ByteOrder::BE::put16(r.action(), FWRuleAction_t::kNatPortOffset, static_cast<uint16_t>(port));
    ByteOrder::LE::put16(r.action(), FWRuleAction_t::kNatPortEndOffset, 0);
    orByte(r.action(), FWRuleAction_t::kNatPortFlagsOffset, 0x01);
    clearByte(r.action(), FWRuleAction_t::kNatPortFlagsOffset, 0x02);
    return;
  }
  int low = 0, high = 0;
  // The strict parser is used here whatever the options say; lenientPorts affects the port lists
  // only.
  if (!string2strictportrange(text, &low, &high)) throw CInvalidL4PortRangeException(text);
  ByteOrder::BE::put16(r.action(), FWRuleAction_t::kNatPortOffset, static_cast<uint16_t>(low));
  ByteOrder::BE::put16(r.action(), FWRuleAction_t::kNatPortEndOffset, static_cast<uint16_t>(high));
  orByte(r.action(), FWRuleAction_t::kNatPortFlagsOffset, 0x03);
}

// The NAT address is the text before a DNAT port clause, so that a port range
// is never read as part of the address.
void convertNatTarget(const std::string& target, FWRule_t& r) {
  // Works on a copy, because the address is trimmed while the port pointer and the refusal text
  // below still need the full target.
  std::string address = target;
  if (const char* port = portClause(target)) {
    address.resize(static_cast<size_t>(port - 5 - target.c_str()));
    while (!address.empty() && (address.back() == ' ' || address.back() == '\t'))
      address.pop_back();
  }
  if (strncasecmp(address.c_str(), "ip ", 3) == 0) {
    std::unique_ptr<CQrelFWAddress> nat(
        CQrelFWAddress::newFromString(FW_ADDRSET_TYPE_IP, address.c_str() + 3));
    // The address record lies at the start of the action area, the same bytes a jump rule uses for
    // its target name, so a rule can hold one or the other.
    nat->toMessage(r.action(), FWAddress_t::kSize, nullptr);
  } else if (strncasecmp(address.c_str(), "addrset ", 8) == 0) {
    // The target is an address record naming the set.
    ByteOrder::LE::put16(r.action(), FWAddress_t::kTypeOffset, FW_ADDR_ADDRSET);
    std::string name = address.substr(8);
    uint8_t* setId = r.action() + FWAddress_t::kPayloadOffset;
    // Zeroing first pads a short name; a name longer than the id field is cut to its size by the
    // copy below.
    std::memset(setId, 0, FWAddrSetID_t::kSize);
    std::memcpy(setId, name.data(), std::min(name.size(), FWAddrSetID_t::kSize));
  } else {
    RuleSetRefuse(FW_STATUS_INVALID_RULE_TARGET, "invalid nat rule target %s", target.c_str());
  }
}

// Maps the action to its kernel id and writes the target that jump and NAT rules need. This is the
// ruleset's path, which stores NAT targets and ports.
void convertAction(const tarn::Rule& rule, FWRule_t& r) {
  uint8_t id = 0;
  switch (rule.action()) {
    case tarn::DROP:
      id = CQrelFWRuleAction::kDrop;
      break;
    case tarn::PASS:
      id = CQrelFWRuleAction::kAccept;
      break;
    case tarn::PUNT:
      id = CQrelFWRuleAction::kPunt;
      break;
    case tarn::JUMPTO:
      id = CQrelFWRuleAction::kJumpto;
      break;
    case tarn::DIVERT:
      id = CQrelFWRuleAction::kDivert;
      break;
    case tarn::SNAT:
      id = CQrelFWRuleAction::kSNAT;
      break;
    case tarn::DNAT:
      id = CQrelFWRuleAction::kDNAT;
      break;
    case tarn::COPY:
      id = CQrelFWRuleAction::kCopy;
      break;
    case tarn::REJECT:
      id = CQrelFWRuleAction::kReject;
      break;
    // DNAT_BALANCE ends here as well, since only convertServiceAction has a case for it.
    default:
      RuleSetRefuse(FW_STATUS_INVALID_RULE_TARGET, "unsupported rule action %d",
                    static_cast<int>(rule.action()));
  }
  r.setActionId(id);
  if (rule.action() == tarn::JUMPTO) {
    if (!rule.has_actiontarget())
      RuleSetRefuse(FW_STATUS_MISSING_JUMP_TARGET, "target is not defined for jump rule");
    const std::string& target = rule.actiontarget();
    // The area is cleared over the full target size, so a short name is followed by zeros, and a
    // longer one is cut at that size.
    std::memset(r.action(), 0, FWRuleAction_t::kTargetSize);
    std::memcpy(r.action(), target.data(), std::min(target.size(), FWRuleAction_t::kTargetSize));
  } else if (rule.action() == tarn::SNAT || rule.action() == tarn::DNAT) {
    if (!rule.has_actiontarget())
      RuleSetRefuse(FW_STATUS_MISSING_NAT_TARGET, "target is not defined for NAT rule");
    // SNAT stores no port. If its target has a port clause, convertNatTarget still cuts it off so
    // that the address parses.
    if (rule.action() == tarn::SNAT)
      clearNatPort(r, 0x01);
    else
      convertDnatPort(rule.actiontarget(), r);
    // Runs after the port step, so a target with both a bad port and a bad address is refused for
    // the port.
    convertNatTarget(rule.actiontarget(), r);
  }
  PB_DEBUG(1, "  action: %s\n", EnumName(g_rule_action, static_cast<int>(rule.action())));
}

// The rule service's actions: a balanced DNAT matches its target and pools
// from the rule's destination; NAT targets are not carried.
void convertServiceAction(const tarn::Rule& rule, const RuleRecordOptions& options, FWRule_t& r) {
  const int trace = options.trace;
  uint8_t id = 0;
  switch (rule.action()) {
    case tarn::DROP:
      id = CQrelFWRuleAction::kDrop;
      PB_DEBUG(trace, "  action: drop\n");
      break;
    case tarn::PASS:
      id = CQrelFWRuleAction::kAccept;
      PB_DEBUG(trace, "  action: accept\n");
      break;
    case tarn::PUNT:
      id = CQrelFWRuleAction::kPunt;
      PB_DEBUG(trace, "  action: punt\n");
      break;
    case tarn::JUMPTO:
      if (!rule.has_actiontarget())
        RuleSetRefuse(FW_STATUS_MISSING_JUMP_TARGET, "target is not defined for jump rule");
      id = CQrelFWRuleAction::kJumpto;
      ByteOrder::LE::putText(r.action(), 0, FWRuleAction_t::kTargetSize, rule.actiontarget());
      PB_DEBUG(trace, "  action: jumpto %s\n", rule.actiontarget().c_str());
      break;
    case tarn::DIVERT:
      id = CQrelFWRuleAction::kDivert;
      PB_DEBUG(trace, "  action: divert\n");
      break;
    // Neither SNAT nor DNAT asks for a target here, whereas convertAction refuses both without
    // one.
    case tarn::SNAT:
      id = CQrelFWRuleAction::kSNAT;
      PB_DEBUG(trace, "  action: snat\n");
      break;
    case tarn::DNAT:
      id = CQrelFWRuleAction::kDNAT;
      PB_DEBUG(trace, "  action: dnat\n");
      break;
    case tarn::COPY:
      id = CQrelFWRuleAction::kCopy;
      PB_DEBUG(trace, "  action: copy\n");
      break;
    case tarn::REJECT:
      id = CQrelFWRuleAction::kReject;
      PB_DEBUG(trace, "  action: reject\n");
      break;
    case tarn::DNAT_BALANCE: {
      if (!rule.has_actiontarget())
        RuleSetRefuse(FW_STATUS_MISSING_NAT_TARGET, "target is not defined for NAT rule");
      // Parsed into a local record before the rule is touched, because the destination still has
      // to be copied out as the pool.
      const FWAddress_t target = PBAddressRecord(FW_ADDRSET_TYPE_IP, rule.actiontarget());
      // The rule's destination is the pool; the target the address it matches.
      std::memcpy(r.action(), r.destination(), FWAddress_t::kSize);
      // Looks at the copy just made in the action area. Only a pool that is an address set has a
      // name to collect; a plain address adds nothing to poolSets.
      if (ByteOrder::LE::get16(r.action(), FWAddress_t::kTypeOffset) == FW_ADDR_ADDRSET &&
          options.poolSets)
        options.poolSets->insert(ByteOrder::LE::getText(r.action(), FWAddress_t::kPayloadOffset,
                                                        FWAddress_t::kPayloadSize));
      // Must come after the destination was copied to the action area; in the other order the pool
      // would be lost.
      std::memcpy(r.destination(), target.raw, FWAddress_t::kSize);
      // Needed even if the rule came without a destination, since the target now fills that side
      // and has to be matched.
      r.addMatchFlags(FWRule_t::kHasDestination);
      id = CQrelFWRuleAction::kDNAT;
      // The direction is replaced, not added: or-ing out (2) onto an existing in (1) would give 3.
      // The mask drops the top two bits and keeps all other match flags.
      r.setMatchFlags(static_cast<uint8_t>((r.matchFlags() & 0x3F) |
                                           (kDirectionOut << FWRule_t::kDirectionShift)));
      // Round robin also covers a missing algorithm and any type not tested below.
      uint8_t pool = kPoolRoundRobin;
      if (rule.has_dlbalgorithmtype() && rule.dlbalgorithmtype() == tarn::LEAST_CONNECTIONS)
        pool = kPoolLeastConnections;
      else if (rule.has_dlbalgorithmtype() && rule.dlbalgorithmtype() == tarn::RANDOM)
        pool = kPoolRandom;
      uint8_t* action = r.action();
      // Replaces bits 2 to 5 and keeps the port flags in the low bits: least connections, 5,
      // becomes 0x14.
      ByteOrder::LE::put8(
          action, FWRuleAction_t::kNatPortFlagsOffset,
          static_cast<uint8_t>(
              (ByteOrder::LE::get8(action, FWRuleAction_t::kNatPortFlagsOffset) & ~0x3C) |
              (pool << 2)));
      // Stored in 16 bits, with 0 when the rule gives no timeout.
      ByteOrder::LE::put16(
          action, FWRuleAction_t::kNatPersistOffset,
          static_cast<uint16_t>(rule.has_persistencetimeout() ? rule.persistencetimeout() : 0));
      PB_DEBUG(trace, "  action: dnat\n");
      break;
    }
    default:
      RuleSetRefuse(FW_STATUS_INVALID_RULE_TARGET, "unsupported rule action %d",
                    static_cast<int>(rule.action()));
  }
  r.setActionId(id);
}

// Converts one address side into a local record and copies it into the rule. An empty side without
// skipEmptySides is still passed to convertAddressSpec, but the rule gets no match flag for it.
void convertSide(const tarn::AddressSpec& spec, IQrelFWRuleSetSides& sides, const tarn::Rule& rule,
                 bool isSrc, const RuleRecordOptions& options, FWRule_t& r) {
  bool defined = spec.addressids_size() + spec.ipaddress_size() + spec.macaddress_size() > 0;
  if (!defined && options.skipEmptySides) {
    Log(LOG_WARNING, isSrc ? "[WARN] bad message: rule src address is set but empty\n"
                           : "[WARN] bad message: rule dst address is set but empty\n");
    return;
  }
  if (defined) r.addMatchFlags(isSrc ? FWRule_t::kHasSource : FWRule_t::kHasDestination);
  FWAddress_t address;
  // Bytes that convertAddressSpec does not write must reach the record as zeros.
  std::memset(address.raw, 0, sizeof address.raw);
  sides.convertAddressSpec(spec, &address, rule.id(), rule.rulelayer() == tarn::LAYER2, isSrc);
  // Done after the conversion, which fills the record this bit belongs to. Negation on an empty
  // side is ignored.
  if (defined && spec.has_negate() && spec.negate()) {
    address.setNegated(true);
    if (!options.skipEmptySides) PB_DEBUG(1, "  not %s address\n", isSrc ? "src" : "dst");
  }
  std::memcpy(isSrc ? r.source() : r.destination(), address.raw, sizeof address.raw);
}

// Collects what the rule applies to beside the record, not in it. An unknown name or a malformed
// vNIC string refuses the whole rule.
void convertScope(const tarn::Rule& rule, IQrelFWRuleSetSides& sides, PBRule_t* scope) {
  for (const std::string& vnic : rule.vnic()) {
    FWVnicId_t id{};
    if (!string2vnicid(id.uuid, &id.index, vnic.c_str()))
      RuleSetRefuse(FW_STATUS_INVALID_VNIC_UUID, "bad vnic string for rule appliedon: %s",
                    vnic.c_str());
    scope->mutableScope().vnics.insert(id);
    PB_DEBUG(1, "  rule applied on vnic: %s\n", vnic.c_str());
  }
  for (const std::string& applied : rule.appliedon()) {
    std::string name = applied;
    // A name of 35 characters is kept and one of 36 is shortened, the same limit the container
    // service applies to container ids. The lookups below therefore use the short form.
    if (name.size() > 35) {
      char shortId[FWAddrSetID_t::kSize] = {};
      if (!containerid2addrsetid(name, shortId)) throw CIDTooLongException(name.c_str());
      name = shortId;
    }
    // Tags are asked first, so a name known as both a tag and a host set counts as a tag only.
    if (sides.hasTag(name)) {
      scope->mutableScope().tags.insert(name);
      PB_DEBUG(1, "  rule applied on tag: %s\n", name.c_str());
    } else if (sides.hasHostSet(name)) {
      scope->mutableScope().hosts.insert(name);
      PB_DEBUG(1, "  rule applied on hostset: %s\n", name.c_str());
    } else {
      RuleSetRefuse(FW_STATUS_INVALID_VNIC_UUID_SET, "bad appliedon tag");
    }
  }
}

}  // namespace

// A refusal in any step leaves by exception with the record partly filled, so the caller must not
// use out->rule after a throw.
void ConvertRuleRecord(const tarn::Rule& rule, IQrelFWRuleSetSides& sides, PBRule_t* out,
                       const RuleRecordOptions& options) {
  const int trace = options.trace;
  FWRule_t& r = out->rule;
  // Later steps add bits and skip absent fields, so anything left from an earlier rule would show
  // through in a reused record.
  std::memset(r.raw, 0, FWRule_t::kSize);
  r.setId(static_cast<uint32_t>(rule.id()));
  PB_DEBUG(0, "processing rule %d\n", rule.id());
  if (options.traceRuleId) PB_DEBUG(0, "  rule id %d\n", rule.id());
  if (options.scoped && rule.has_default_() && rule.default_()) {
    r.addMarks(FWRule_t::kDefaultRuleMark);
    PB_DEBUG(1, "  default rule\n");
  }
  bool isLayer2 = false;
  switch (rule.rulelayer()) {
    case tarn::LAYER2:
      isLayer2 = true;
      PB_DEBUG(trace, "  layer2 rule\n");
      break;
    // Layer 2 has no flag of its own; it is recognised by kLayer3 being absent.
    case tarn::LAYER3:
      r.addMatchFlags(FWRule_t::kLayer3);
      PB_DEBUG(trace, "  layer3 rule\n");
      break;
    default:
      RuleSetRefuse(FW_STATUS_PARSING_ERROR, "bad rule protocol layer: %d",
                    static_cast<int>(rule.rulelayer()));
  }
  PB_DEBUG(trace, "  rule direction %d\n", static_cast<int>(rule.direction()));
  // In is 1 and out is 2; any other direction becomes 0.
  uint8_t direction = rule.direction() == tarn::IN ? 1 : rule.direction() == tarn::OUT ? 2 : 0;
  r.addMatchFlags(static_cast<uint8_t>(direction << FWRule_t::kDirectionShift));
  if (rule.has_protocol()) convertProtocol(rule.protocol(), isLayer2, options, r);
  if (rule.has_fromaddress()) convertSide(rule.fromaddress(), sides, rule, true, options, r);
  if (rule.has_toaddress()) convertSide(rule.toaddress(), sides, rule, false, options, r);
  // Both sides must be in the record by now, as the service's balanced DNAT takes its pool from
  // the destination.
  if (options.serviceActions)
    convertServiceAction(rule, options, r);
  else
    convertAction(rule, r);
  if (rule.has_log() && rule.log()) {
    r.addActionFlags(CQrelFWRuleAction::kFlagLog);
    PB_DEBUG(trace, "  with log\n");
  }
  if (rule.has_noflow() && rule.noflow()) {
    r.addActionFlags(CQrelFWRuleAction::kFlagNoflow);
    PB_DEBUG(trace, "  with noflow\n");
  }
  if (rule.has_pos()) {
    r.setPosition(static_cast<uint32_t>(rule.pos()));
    PB_DEBUG(trace, "  rule position %d\n", rule.pos());
  }
  if (rule.has_aftype()) {
    PB_DEBUG(1, "  rule af %d\n", static_cast<int>(rule.aftype()));
    int af = static_cast<int>(rule.aftype());
    if (af < 0 || af > 2)
      RuleSetRefuse(FW_STATUS_INVALID_ADDRESS_FAMILY, "unsupported address family %d", af);
    // The family takes the low two bits and the upper ones are kept. The value 3 would fit as
    // well, which is why the range check above is needed.
    r.setFamily(static_cast<uint8_t>((r.family() & ~3u) | af));
  }
  if (rule.has_stateless()) {
    // Bit 0 of the connection area. Stateful is the zeroed default, so an explicit false changes
    // nothing but the trace.
    if (rule.stateless()) orByte(r.connection(), 0, 0x01);
    PB_DEBUG(trace, "  rule is %s\n", rule.stateless() ? "stateless" : "stateful");
  }
  if (rule.has_dscp_markings()) {
    uint32_t dscp = static_cast<uint32_t>(rule.dscp_markings());
    // The field is six bits wide, so 63 is the highest value that does not spill into its
    // neighbours.
    if (dscp > 63) RuleSetRefuse(FW_STATUS_BAD_DSCP_MARKINGS, "bad dscp markings 0x%02x", dscp);
    uint16_t area = ByteOrder::LE::get16(r.connection(), 0);
    // DSCP sits in bits 5 to 10 and so crosses a byte border, hence the 16-bit read and write. A
    // value of 46 on a stateless rule gives (46 << 5) | 1 = 0x5C1, with the stateless bit kept.
    area = static_cast<uint16_t>((area & ~(0x3fu << 5)) | (dscp << 5));
    ByteOrder::LE::put16(r.connection(), 0, area);
    PB_DEBUG(trace, "  rule dscp 0x%02x\n", dscp);
  }
  if (rule.has_tag()) {
    const std::string& tag = rule.tag();
    PB_DEBUG(1, "  rule tag %s\n", tag.c_str());
    // One byte less than the field, which leaves room for a closing zero.
    if (tag.size() > FWRule_t::kTagSize - 1)
      RuleSetRefuse(FW_STATUS_INVALID_ARGUMENT, "rule tag is too long: %d",
                    static_cast<int>(tag.size()));
    r.setTag(tag);
  }
  if (options.scoped) convertScope(rule, sides, out);
}

}  // namespace QrelFirewall
