// Rule service: a ruleset message's rule as the kernel's rule record.  Every
// rule goes to every port the service is applied to, so nothing here selects
// vNICs or marks default rules; NAT targets are not carried, and a balanced
// DNAT takes its pool from the rule's destination.
#include <cstdio>
#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "model/QrelFWProtocolSpec.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWRuleAction.h"
#include "services/QrelFWRuleService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilNumbers.h"

using namespace QrelFirewall;
namespace LE = ByteOrder::LE;

namespace {

// Offsets in the kernel's rule record.
constexpr size_t kRuleId = FWRule_t::kIdOffset;
constexpr size_t kPosition = FWRule_t::kPositionOffset;
constexpr size_t kSource = FWRule_t::kSourceOffset;
constexpr size_t kDestination = FWRule_t::kDestinationOffset;
constexpr size_t kSourcePorts = FWRule_t::kSourcePortsOffset;
constexpr size_t kDestinationPorts = FWRule_t::kDestinationPortsOffset;
constexpr size_t kTarget = FWRule_t::kActionOffset;
constexpr size_t kJumpTargetSize = FWRuleAction_t::kTargetSize;
constexpr size_t kPoolFlags = kTarget + FWRuleAction_t::kNatPortFlagsOffset;
constexpr size_t kPersistence = kTarget + FWRuleAction_t::kNatPersistOffset;
constexpr size_t kGateway = FWRule_t::kDynappOffset;
constexpr size_t kAction = FWRule_t::kActionIdOffset;
constexpr size_t kRuleFlags = FWRule_t::kActionFlagsOffset;
constexpr size_t kMatchFlags = FWRule_t::kMatchFlagsOffset;
constexpr size_t kFamily = FWRule_t::kFamilyOffset;
constexpr size_t kProtocol = FWRule_t::kProtocolOffset;
constexpr size_t kStateFlags = FWRule_t::kConnectionOffset;
constexpr size_t kIcmpHeader = FWRule_t::kIcmpHeaderOffset;
constexpr size_t kIcmpFlags = FWRule_t::kIcmpFlagsOffset;
constexpr size_t kIcmpType = FWRule_t::kIcmpTypeOffset;
constexpr size_t kIcmpCode = FWRule_t::kIcmpCodeOffset;
constexpr size_t kTag = FWRule_t::kTagOffset;
constexpr size_t kTagSize = FWRule_t::kTagSize;

constexpr uint8_t kSourcePresent = FWRule_t::kHasSource;
constexpr uint8_t kDestinationPresent = FWRule_t::kHasDestination;
constexpr uint8_t kProtocolPresent = FWRule_t::kProtocolDefined;
constexpr uint8_t kNotProtocol = FWRule_t::kProtocolNegated;
constexpr uint8_t kLayer3 = FWRule_t::kLayer3;
constexpr uint8_t kDirectionShift = FWRule_t::kDirectionShift, kDirectionOut = 2;
constexpr uint16_t kIcmpKind = 6;
constexpr uint8_t kPoolRoundRobin = 4, kPoolLeastConnections = 5, kPoolRandom = 2;

void setBits(uint8_t* rule, size_t off, uint8_t bits) {
  LE::put8(rule, off, static_cast<uint8_t>(LE::get8(rule, off) | bits));
}

uint8_t ruleDirection(int direction) {
  switch (direction) {
    case tarn::IN:
      return 1;
    case tarn::OUT:
      return 2;
    default:
      return 0;
  }
}

// A port list into the rule's port area: one entry as a port or range, more
// as a port set.
void convertPorts(uint8_t* rule, size_t area, uint8_t direction, bool negate,
                  const google::protobuf::RepeatedPtrField<std::string>& entries,
                  const char* side) {
  if (entries.size() == 1) {
    if (!CQrelFWProtoBuf::PortString2Spec(direction, entries[0].c_str(), rule + area, negate))
      throw CInvalidL4PortException(entries[0]);
    PB_DEBUG(1, "  %s ports: %s\n", side, entries[0].c_str());
    return;
  }
  if (entries.size() > static_cast<int>(CQrelFWProtocolSpecL4PortSet::kMaxSlots))
    throw CTooManyL4PortException(entries.size());
  CQrelFWProtocolSpecL4PortSet set(direction, negate);
  int i = 0;
  for (const std::string& entry : entries) {
    int low = 0, high = 0;
    if (entry.find('-') != std::string::npos) {
      // Both ends may be equal here.
      if (!string2portrange(entry.c_str(), &low, &high)) throw CInvalidL4PortException(entry);
      // The record has no range of one port; the port itself says the same.
      if (low == high)
        set.addPort(static_cast<uint16_t>(low));
      else
        set.addPortRange(static_cast<uint16_t>(low), static_cast<uint16_t>(high));
      PB_DEBUG(1, "  %s ports[%d]: %ld-%ld\n", side, i, static_cast<long>(low),
               static_cast<long>(high));
    } else {
      if (!string2port(entry.c_str(), &low)) throw CInvalidL4PortException(entry);
      set.addPort(static_cast<uint16_t>(low));
      PB_DEBUG(1, "  %s ports[%d]: %ld\n", side, i, static_cast<long>(low));
    }
    ++i;
  }
  uint32_t written = 0;
  set.toMessage(rule + area + CQrelFWProtocolSpec::kHeaderSize,
                CQrelFWProtoBuf::kPortSlotSize - CQrelFWProtocolSpec::kHeaderSize, &written);
  LE::put16(
      rule, area,
      static_cast<uint16_t>(direction | (negate ? 0x4 : 0) | (CQrelFWProtocolSpec::kPortSet << 3)));
}

void convertProtocol(uint8_t* rule, const tarn::ProtocolSpec& p, bool layer2) {
  setBits(rule, kMatchFlags, kProtocolPresent);
  const bool negated = p.has_notprotocol() && p.notprotocol();
  if (negated) setBits(rule, kMatchFlags, kNotProtocol);
  const int number = p.protocolnumber();
  if (layer2) {
    ByteOrder::BE::put16(rule, kProtocol, static_cast<uint16_t>(number));
    PB_DEBUG(0, "  %sethertype 0x%04x\n", negated ? "not" : "", number);
  } else {
    LE::put16(rule, kProtocol, static_cast<uint16_t>(number));
    PB_DEBUG(0, "  %sprotocol %d\n", negated ? "not" : "", number);
  }
  const uint16_t value = LE::get16(rule, kProtocol);
  if ((value == 1 || value == 58) && p.has_icmptype()) {
    LE::put16(rule, kIcmpHeader, static_cast<uint16_t>(kIcmpKind << 3));
    setBits(rule, kIcmpFlags, 0x1);
    LE::put8(rule, kIcmpType, static_cast<uint8_t>(p.icmptype()));
    PB_DEBUG(0, "  icmp type: %d\n", p.icmptype());
    if (p.has_icmpcode()) {
      setBits(rule, kIcmpFlags, 0x2);
      LE::put8(rule, kIcmpCode, static_cast<uint8_t>(p.icmpcode()));
      PB_DEBUG(0, "  icmp code: %d\n", p.icmpcode());
    }
  }
  const bool tcpOrUdp = value == 6 || value == 17;
  for (bool source : {true, false}) {
    const auto& entries = source ? p.srcports() : p.dstports();
    if (entries.empty()) continue;
    const char* side = source ? "src" : "dst";
    if (layer2)
      throw CUnsupportedException(
          FW_STATUS_INVALID_L4_PORT,
          source ? "layer2 rule has src TCP/UDP ports" : "layer2 rule has dst TCP/UDP ports");
    if (!tcpOrUdp)
      throw CUnsupportedException(FW_STATUS_INVALID_L4_PORT,
                                  source ? "src port defined for non-TCP/non-UDP protocol"
                                         : "dst port defined for non-TCP/non-UDP protocol");
    const bool negate = source ? (p.has_notsrcports() && p.notsrcports())
                               : (p.has_notdstports() && p.notdstports());
    if (negate) PB_DEBUG(0, "  not %s ports\n", side);
    convertPorts(rule, source ? kSourcePorts : kDestinationPorts, source ? 1 : 2, negate, entries,
                 side);
  }
  if (p.has_tcpflags()) {
    if (value != 6)
      throw CUnsupportedException(FW_STATUS_INVALID_TCP_FLAGS,
                                  "TCP flag defined for non-TCP protocol");
    Log(LOG_WARNING, "[WARN] TCP flag is ignored for now\n");
  }
  if (p.tcpoptions_size() > 0) {
    if (value != 6)
      throw CUnsupportedException(FW_STATUS_INVALID_TCP_OPTIONS,
                                  "TCP options defined for non-TCP protocol");
    Log(LOG_WARNING, "[WARN] TCP options is ignored for now\n");
  }
  if (p.has_protocolname() && p.has_algflags()) {
    if (layer2)
      throw CUnsupportedException(FW_STATUS_INVALID_RULE, "layer2 rule has ALG definition");
    if (!tcpOrUdp) Log(LOG_WARNING, "[WARN] ALG defined for non-TCP/non-UDP protocol\n");
    PB_DEBUG(0, "  protocol %s with ALG flag 0x%x\n", p.protocolname().c_str(), p.algflags());
    const uint32_t code = CQrelFWProtoBuf::ALGName2Type(p.protocolname().c_str());
    uint16_t gateway = static_cast<uint16_t>((code & 0xFF) << 4);
    if (code != 0) {
      setBits(rule, kRuleFlags, CQrelFWRuleAction::kFlagDynapp);
      gateway |= static_cast<uint16_t>(p.algflags() & 0xF);
    }
    LE::put16(rule, kGateway, gateway);
  }
}

// A rule that cannot be converted, with its formatted reason.
[[noreturn]] void refuse(FWStatus_t code, const char* format, int value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  throw CUnsupportedException(code, text);
}

}  // namespace

bool CQrelFWRuleService::convertRule(const tarn::Rule& r, PBRule_t& pbr) {
  uint8_t* rule = pbr.rule.raw;
  std::memset(rule, 0, FWRule_t::kSize);
  try {
    LE::put32(rule, kRuleId, static_cast<uint32_t>(r.id()));
    PB_DEBUG(0, "processing rule %d\n", r.id());
    PB_DEBUG(0, "  rule id %d\n", r.id());
    const bool layer2 = r.rulelayer() == tarn::LAYER2;
    if (r.rulelayer() == tarn::LAYER3) {
      setBits(rule, kMatchFlags, kLayer3);
      PB_DEBUG(0, "  layer3 rule\n");
    } else if (layer2) {
      PB_DEBUG(0, "  layer2 rule\n");
    } else {
      refuse(FW_STATUS_PARSING_ERROR, "bad rule protocol layer: %d",
             static_cast<int>(r.rulelayer()));
    }
    PB_DEBUG(0, "  rule direction %d\n", static_cast<int>(r.direction()));
    setBits(rule, kMatchFlags,
            static_cast<uint8_t>(ruleDirection(r.direction()) << kDirectionShift));
    if (r.has_protocol()) convertProtocol(rule, r.protocol(), layer2);

    for (bool source : {true, false}) {
      if (!(source ? r.has_fromaddress() : r.has_toaddress())) continue;
      const tarn::AddressSpec& spec = source ? r.fromaddress() : r.toaddress();
      if (spec.addressids_size() + spec.ipaddress_size() + spec.macaddress_size() == 0) {
        Log(LOG_WARNING, source ? "[WARN] bad message: rule src address is set but empty\n"
                                : "[WARN] bad message: rule dst address is set but empty\n");
        continue;
      }
      setBits(rule, kMatchFlags, source ? kSourcePresent : kDestinationPresent);
      FWAddress_t record{};
      convertAddressSpec(spec, record, r.id(), layer2, source);
      if (spec.has_negate() && spec.negate()) record.setNegated(true);
      std::memcpy(rule + (source ? kSource : kDestination), record.raw, FWAddress_t::kSize);
    }

    uint8_t action = 0;
    switch (r.action()) {
      case tarn::DROP:
        action = 2;
        PB_DEBUG(0, "  action: drop\n");
        break;
      case tarn::PASS:
        action = 1;
        PB_DEBUG(0, "  action: accept\n");
        break;
      case tarn::PUNT:
        action = 5;
        PB_DEBUG(0, "  action: punt\n");
        break;
      case tarn::JUMPTO:
        if (!r.has_actiontarget())
          throw CUnsupportedException(FW_STATUS_MISSING_JUMP_TARGET,
                                      "target is not defined for jump rule");
        action = 4;
        LE::putText(rule, kTarget, kJumpTargetSize, r.actiontarget());
        PB_DEBUG(0, "  action: jumpto %s\n", r.actiontarget().c_str());
        break;
      case tarn::DIVERT:
        action = 6;
        PB_DEBUG(0, "  action: divert\n");
        break;
      case tarn::SNAT:
        action = 7;
        PB_DEBUG(0, "  action: snat\n");
        break;
      case tarn::DNAT:
        action = 8;
        PB_DEBUG(0, "  action: dnat\n");
        break;
      case tarn::COPY:
        action = 10;
        PB_DEBUG(0, "  action: copy\n");
        break;
      case tarn::REJECT:
        action = 3;
        PB_DEBUG(0, "  action: reject\n");
        break;
      case tarn::DNAT_BALANCE: {
        if (!r.has_actiontarget())
          throw CUnsupportedException(FW_STATUS_MISSING_NAT_TARGET,
                                      "target is not defined for NAT rule");
        const FWAddress_t target = PBAddressRecord(FW_ADDRSET_TYPE_IP, r.actiontarget());
        // The rule's destination is the pool; the target the address it matches.
        std::memcpy(rule + kTarget, rule + kDestination, FWAddress_t::kSize);
        if (LE::get16(rule, kTarget) == FW_ADDR_ADDRSET)
          mUsedIP.insert(
              LE::getText(rule, kTarget + FWAddress_t::kPayloadOffset, FWAddress_t::kPayloadSize));
        std::memcpy(rule + kDestination, target.raw, FWAddress_t::kSize);
        setBits(rule, kMatchFlags, kDestinationPresent);
        action = 8;
        LE::put8(rule, kMatchFlags,
                 static_cast<uint8_t>((LE::get8(rule, kMatchFlags) & 0x3F) |
                                      (kDirectionOut << kDirectionShift)));
        uint8_t pool = kPoolRoundRobin;
        if (r.has_dlbalgorithmtype() && r.dlbalgorithmtype() == tarn::LEAST_CONNECTIONS)
          pool = kPoolLeastConnections;
        else if (r.has_dlbalgorithmtype() && r.dlbalgorithmtype() == tarn::RANDOM)
          pool = kPoolRandom;
        LE::put8(rule, kPoolFlags,
                 static_cast<uint8_t>((LE::get8(rule, kPoolFlags) & ~0x3C) | (pool << 2)));
        LE::put16(rule, kPersistence,
                  static_cast<uint16_t>(r.has_persistencetimeout() ? r.persistencetimeout() : 0));
        PB_DEBUG(0, "  action: dnat\n");
        break;
      }
      default:
        refuse(FW_STATUS_INVALID_RULE_TARGET, "unsupported rule action %d",
               static_cast<int>(r.action()));
    }
    LE::put8(rule, kAction, action);

    if (r.has_log() && r.log()) {
      setBits(rule, kRuleFlags, CQrelFWRuleAction::kFlagLog);
      PB_DEBUG(0, "  with log\n");
    }
    if (r.has_noflow() && r.noflow()) {
      setBits(rule, kRuleFlags, CQrelFWRuleAction::kFlagNoflow);
      PB_DEBUG(0, "  with noflow\n");
    }
    if (r.has_pos()) {
      LE::put32(rule, kPosition, static_cast<uint32_t>(r.pos()));
      PB_DEBUG(0, "  rule position %d\n", r.pos());
    }
    if (r.has_aftype()) {
      PB_DEBUG(1, "  rule af %d\n", static_cast<int>(r.aftype()));
      if (r.aftype() < tarn::AFTYPE_ANY || r.aftype() > tarn::AFTYPE_INET6)
        refuse(FW_STATUS_INVALID_ADDRESS_FAMILY, "unsupported address family %d",
               static_cast<int>(r.aftype()));
      setBits(rule, kFamily, static_cast<uint8_t>(r.aftype()));
    }
    if (r.has_stateless()) {
      if (r.stateless()) setBits(rule, kStateFlags, 0x1);
      PB_DEBUG(0, "  rule is %s\n", r.stateless() ? "stateless" : "stateful");
    }
    if (r.has_dscp_markings()) {
      const int dscp = r.dscp_markings();
      if (dscp < 0 || dscp > 63)
        refuse(FW_STATUS_BAD_DSCP_MARKINGS, "bad dscp markings 0x%02x", dscp);
      LE::put16(rule, kStateFlags,
                static_cast<uint16_t>(LE::get16(rule, kStateFlags) | (dscp << 5)));
      PB_DEBUG(0, "  rule dscp 0x%02x\n", dscp);
    }
    if (r.has_tag()) {
      PB_DEBUG(1, "  rule tag %s\n", r.tag().c_str());
      if (r.tag().size() >= kTagSize)
        refuse(FW_STATUS_INVALID_ARGUMENT, "rule tag is too long: %d",
               static_cast<int>(r.tag().size()));
      LE::putText(rule, kTag, kTagSize, r.tag());
    }
  } catch (const CQrelFWException& e) {
    // convertRule answers yes/no; its caller names the rule that failed.
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return false;
  }
  return true;
}

void CQrelFWRuleService::convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t& out,
                                            int32_t ruleId, bool layer2, bool source) {
  const int n = spec.addressids_size();
  const auto& inline_ = layer2 ? spec.macaddress() : spec.ipaddress();
  const int m = inline_.size();
  const char* side = source ? "src" : "dst";
  const char* kind = layer2 ? "mac" : "ip";
  auto setName = [&](const std::string& name) {
    out.setType(FW_ADDR_ADDRSET);
    LE::putText(out.raw, FWAddress_t::kPayloadOffset, FWAddress_t::kPayloadSize, name);
  };
  if (n + m > 1) {
    std::string name = side + std::to_string(ruleId);
    auto found = mComposites.find(name);
    if (found == mComposites.end())
      throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR, "check failed");
    if (found->second->compId != name) name = found->second->compId;
    setName(name);
    PB_DEBUG(0, "  rule %s %s composite container: %s\n", side, kind, name.c_str());
  } else if (n == 1) {
    setName(spec.addressids(0));
    PB_DEBUG(0, "  rule %s %s container: %s\n", side, kind, spec.addressids(0).c_str());
  } else if (m == 0) {
    throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR, "check failed");
  } else {
    out = PBAddressRecord(layer2 ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP, inline_[0]);
    if (layer2)
      PB_DEBUG(0, "  rule %s mac: [%s, %d]\n", side, inline_[0].c_str(), out.type());
    else
      PB_DEBUG(0, "  rule %s ip: [%s, %d]\n", side, inline_[0].c_str(), out.type());
  }
}
