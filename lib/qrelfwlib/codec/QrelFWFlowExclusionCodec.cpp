// Flow-exclusion filters between the file's texts and the kernel record.
//
// Both IP items share one family (bit 31): a filter naming an IPv4 and an
// IPv6 address is refused, since the record would carry one of them wrongly.
#include "codec/QrelFWFlowExclusionCodec.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFlowExclusion.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFlowExclusion.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilNumbers.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

using F = FWFlowExclusion_t;

// Translates one flow-exclusion filter in both directions. Going in, flowExclusionFromMessage
// drives a RecordBuilder, whose item methods parse a text into the caller's record and collect
// bits in present and negate; the two words are stored only once the whole filter has converted.
// Order matters: the second IP is compared with the family the first one set, and destPort reads
// protocols already stored. Going out, flowExclusionToMessage reads the same offsets back, guided
// by the present bits, and throws for what the texts cannot express.
struct RecordBuilder {
  uint8_t* r;
  uint32_t present = 0;
  uint32_t negate = 0;

  // The text after a leading "!", which sets the item's negate bit.
  const char* body(const std::string& text, uint32_t bit) {
    // Only one "!" is taken off: "!6,17" sets the bit and yields "6,17", while a second "!" stays
    // in the text for the parser. The result points into text, so it must not outlive it.
    if (!text.empty() && text[0] == '!') {
      negate |= bit;
      return text.c_str() + 1;
    }
    return text.c_str();
  }

  bool ip(const std::string& text, bool source) {
    const uint32_t bit = source ? F::kSrcIp : F::kDstIp;
    const uint32_t other = source ? F::kDstIp : F::kSrcIp;
    const char* value = body(text, bit);
    const bool v6 = std::strchr(value, ':') != nullptr;
    int isRange = 0;
    // An address already stored for the other side fixes the family. After an IPv6 source kIPv6 is
    // set, so a destination without a colon compares false with true and is refused; with no other
    // address either family will do.
    bool ok = !(present & other) || v6 == ((present & F::kIPv6) != 0);
    const size_t off = source ? F::kSrcIpOffset : F::kDstIpOffset;
    if (ok && v6) {
      in6_addr a, b;
      ok = ParseIPv6Net(value, &a, &b, &isRange);
      if (ok) {
        std::memcpy(r + off, a.s6_addr, 16);
        // The mask slot takes the parser's second address whatever it means: the mask of a net, or
        // the upper end of a range. The range bit set below is what tells a reader which of the
        // two it holds.
        std::memcpy(r + (source ? F::kSrcIPv6MaskOffset : F::kDstIPv6MaskOffset), b.s6_addr, 16);
        present |= F::kIPv6;
      }
    } else if (ok) {
      in_addr a, b;
      ok = ParseIPv4Net(value, &a, &b, &isRange);
      if (ok) {
        // s_addr is already in network order, so the raw copy puts the bytes in the order
        // inet_ntop expects when the record is read back.
        std::memcpy(r + off, &a.s_addr, 4);
        std::memcpy(r + (source ? F::kSrcIPv4MaskOffset : F::kDstIPv4MaskOffset), &b.s_addr, 4);
      }
    }
    if (!ok) {
      Log(LOG_WARNING, source ? "[WARN] bad source ip: %s\n" : "[WARN] bad dest ip: %s\n",
          text.c_str());
      return false;
    }
    present |= bit;
    if (isRange) present |= source ? F::kSrcIpRange : F::kDstIpRange;
    return true;
  }

  bool mac(const std::string& text, bool source) {
    const uint32_t bit = source ? F::kSrcMac : F::kDstMac;
    uint8_t* mac = r + (source ? F::kSrcMacOffset : F::kDstMacOffset);
    uint8_t* mask = r + (source ? F::kSrcMacMaskOffset : F::kDstMacMaskOffset);
    // The parser gets the record's own slots as its outputs, and the present bit is raised only
    // after address and mask are both accepted.
    if (!ParseMacMask(body(text, bit), mac, mask)) {
      Log(LOG_WARNING, source ? "[WARN] bad source mac: %s\n" : "[WARN] bad dest mac: %s\n",
          text.c_str());
      return false;
    }
    present |= bit;
    return true;
  }

  bool ethertypes(const std::string& text) {
    uint16_t values[F::kMaxEthertypes];
    int count = 0;
    // A list that parses but holds nothing is refused as well, because flowExclusionToMessage
    // throws for a count below 1.
    if (!ParseEtherTypes(body(text, F::kEthertypes), values, F::kMaxEthertypes, &count) ||
        count == 0) {
      Log(LOG_WARNING, "[WARN] bad ethertype: %s\n", text.c_str());
      return false;
    }
    // The parsed values are in network order; ntohs makes them host order and put16 writes them
    // big-endian, so 0x0800 is stored as 08 00 on any host.
    for (int i = 0; i < count; ++i)
      ByteOrder::BE::put16(r, F::kEthertypesOffset + 2 * i, ntohs(values[i]));
    r[F::kEthertypeCountOffset] = static_cast<uint8_t>(count);
    present |= F::kEthertypes;
    return true;
  }

  bool protocols(const std::string& text) {
    int count = 0;
    // Protocols take one byte each, so they are parsed straight into the record with no byte-order
    // step.
    if (!ParseProtocols(body(text, F::kProtocols), r + F::kProtocolsOffset, F::kMaxProtocols,
                        &count) ||
        count == 0) {
      Log(LOG_WARNING, "[WARN] bad protocol: %s\n", text.c_str());
      return false;
    }
    r[F::kProtocolCountOffset] = static_cast<uint8_t>(count);
    present |= F::kProtocols;
    return true;
  }

  // Ports mean something only for TCP and UDP, so the protocols must be
  // given first, not negated, and each of them 6 or 17.
  bool destPort(const std::string& text) {
    if (!(present & F::kProtocols)) {
      Log(LOG_WARNING, "[WARN] dest port is defined but protocol is not defined\n");
      return false;
    }
    if (negate & F::kProtocols) {
      Log(LOG_WARNING, "[WARN] dest port is defined for negate protocol\n");
      return false;
    }
    // kProtocols is set, so the count and the list are already in the record. "6,17" passes; "6,1"
    // stops at 1 with the warning.
    for (int i = 0; i < r[F::kProtocolCountOffset]; ++i) {
      const int protocol = r[F::kProtocolsOffset + i];
      if (protocol != IPPROTO_TCP && protocol != IPPROTO_UDP) {
        Log(LOG_WARNING, "[WARN] dest port is defined for protocol %d\n", protocol);
        return false;
      }
    }
    uint16_t low, high;
    if (!ParseNetPortRange(body(text, F::kDstPort), &low, &high)) {
      Log(LOG_WARNING, "[WARN] invalid dest port: %s\n", text.c_str());
      return false;
    }
    // The same conversion as for ethertypes: port 443 is stored as the bytes 01 bb.
    ByteOrder::BE::put16(r, F::kDstPortLowOffset, ntohs(low));
    ByteOrder::BE::put16(r, F::kDstPortHighOffset, ntohs(high));
    present |= F::kDstPort;
    return true;
  }

  bool vnic(const std::string& text, bool source) {
    const uint32_t bit = source ? F::kSrcVnic : F::kDstVnic;
    int index = 0;
    // The uuid goes into the slot that vm() uses for the same side, so a record can hold only one
    // of the two. The index takes the way through a local because the record keeps it as a
    // little-endian word.
    if (!string2vnicid(r + (source ? F::kSrcUuidOffset : F::kDstUuidOffset), &index,
                       body(text, bit))) {
      Log(LOG_WARNING,
          source ? "[WARN] invalid source vnic: %s\n" : "[WARN] invalid dest vnic: %s\n",
          text.c_str());
      return false;
    }
    ByteOrder::LE::put32(r, source ? F::kSrcIndexOffset : F::kDstIndexOffset,
                         static_cast<uint32_t>(index));
    present |= bit;
    return true;
  }

  bool vm(const std::string& text, bool source) {
    const uint32_t bit = source ? F::kSrcVm : F::kDstVm;
    uint8_t* uuid = r + (source ? F::kSrcUuidOffset : F::kDstUuidOffset);
    const char* value = body(text, bit);
    // Two spellings are tried in turn on the same slot, and the item fails only when neither fits.
    // No index is written, so that slot keeps the zero of the cleared record.
    if (!string2uuid(uuid, value) && !string2canonicaluuid(uuid, value)) {
      Log(LOG_WARNING, source ? "[WARN] invalid source vm: %s\n" : "[WARN] invalid dest vm: %s\n",
          text.c_str());
      return false;
    }
    present |= bit;
    return true;
  }
};

// One item's text, at most 255 characters.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  // Longer text is cut without notice. The address items stay well below the limit: two IPv6 texts
  // of 45 characters with a "!" and a separator make 92.
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

std::string macText(const uint8_t* r, size_t macOff, size_t maskOff, const char* prefix) {
  const uint8_t* a = r + macOff;
  const uint8_t* m = r + maskOff;
  // The mask is printed even when it is all ff, so the text has both halves in every case.
  return format("%s%02x:%02x:%02x:%02x:%02x:%02x/%02x:%02x:%02x:%02x:%02x:%02x", prefix, a[0], a[1],
                a[2], a[3], a[4], a[5], m[0], m[1], m[2], m[3], m[4], m[5]);
}

std::string ipText(const uint8_t* r, bool v6, size_t off, size_t secondOff, bool range,
                   const char* prefix) {
  // INET6_ADDRSTRLEN covers the longest text of either family, so one buffer size serves both.
  char first[INET6_ADDRSTRLEN], second[INET6_ADDRSTRLEN];
  const int family = v6 ? AF_INET6 : AF_INET;
  inet_ntop(family, r + off, first, sizeof first);
  inet_ntop(family, r + secondOff, second, sizeof second);
  return format(range ? "%s%s-%s" : "%s%s/%s", prefix, first, second);
}

}  // namespace

bool flowExclusionFromMessage(const tarn::FlowExclusion& m, uint8_t* record) {
  RecordBuilder b{record};
  // An absent item counts as converted, and the first failure ends the chain, so a filter logs one
  // warning at most. Protocols must stay ahead of the port in this order, or destPort would refuse
  // each filter that has one.
  bool ok = (!m.has_ignoresourceip() || b.ip(m.ignoresourceip(), true)) &&
            (!m.has_ignoredestip() || b.ip(m.ignoredestip(), false)) &&
            (!m.has_ignoresourcemac() || b.mac(m.ignoresourcemac(), true)) &&
            (!m.has_ignoredestmac() || b.mac(m.ignoredestmac(), false)) &&
            (!m.has_ignoreethertype() || b.ethertypes(m.ignoreethertype())) &&
            (!m.has_ignoredestprotocol() || b.protocols(m.ignoredestprotocol())) &&
            (!m.has_ignoredestport() || b.destPort(m.ignoredestport()));
  if (ok) {
    // The vNIC wins when both are given, since the two share the uuid slot; the VM text is then
    // neither parsed nor reported.
    if (m.has_ignoresourcevnic())
      ok = b.vnic(m.ignoresourcevnic(), true);
    else if (m.has_ignoresourcevm())
      ok = b.vm(m.ignoresourcevm(), true);
  }
  if (ok) {
    if (m.has_ignoredestvnic())
      ok = b.vnic(m.ignoredestvnic(), false);
    else if (m.has_ignoredestvm())
      ok = b.vm(m.ignoredestvm(), false);
  }
  if (!ok) return false;
  // kIPv6 only describes the addresses and is no item of its own, so it does not keep a filter
  // from being empty.
  if ((b.present & ~F::kIPv6) == 0) {
    Log(LOG_WARNING, "[WARN] empty flow filter\n");
    return false;
  }
  // A refused filter never gets here: its two words stay as they were, but item slots may already
  // be filled, so the record must not be used after false. These words are little-endian, unlike
  // the ports and ethertypes.
  ByteOrder::LE::put32(record, F::kPresentOffset, b.present);
  ByteOrder::LE::put32(record, F::kNegateOffset, b.negate);
  return true;
}

void flowExclusionToMessage(const uint8_t* r, tarn::FlowExclusion* m) {
  const uint32_t present = ByteOrder::LE::get32(r, F::kPresentOffset);
  const uint32_t negate = ByteOrder::LE::get32(r, F::kNegateOffset);
  auto prefix = [negate](uint32_t bit) { return (negate & bit) ? "!" : ""; };
  // RecordBuilder never sets this bit, so it can only come from a record made elsewhere. The test
  // runs before any field is set; the later throws can leave the message partly filled.
  if (present & F::kSrcPort)
    throw CUnsupportedException(FW_STATUS_NOT_SUPPORTED,
                                "flow exclusion source port cannot be saved");
  bool any = false;
  const bool v6 = present & F::kIPv6;
  if (present & F::kSrcMac) {
    m->set_ignoresourcemac(macText(r, F::kSrcMacOffset, F::kSrcMacMaskOffset, prefix(F::kSrcMac)));
    any = true;
  }
  if (present & F::kDstMac) {
    m->set_ignoredestmac(macText(r, F::kDstMacOffset, F::kDstMacMaskOffset, prefix(F::kDstMac)));
    any = true;
  }
  if (present & F::kSrcIp) {
    m->set_ignoresourceip(ipText(r, v6, F::kSrcIpOffset,
                                 v6 ? F::kSrcIPv6MaskOffset : F::kSrcIPv4MaskOffset,
                                 present & F::kSrcIpRange, prefix(F::kSrcIp)));
    any = true;
  }
  if (present & F::kDstIp) {
    m->set_ignoredestip(ipText(r, v6, F::kDstIpOffset,
                               v6 ? F::kDstIPv6MaskOffset : F::kDstIPv4MaskOffset,
                               present & F::kDstIpRange, prefix(F::kDstIp)));
    any = true;
  }
  if (present & F::kProtocols) {
    const int count = r[F::kProtocolCountOffset];
    // The count is read from the record, so it is checked before it bounds the loop: 0 would still
    // print the first slot, and too large a count would read past the list.
    if (count < 1 || count > static_cast<int>(F::kMaxProtocols))
      throw CUnsupportedException("bad number of protocols");
    std::string text = format("%s%d", prefix(F::kProtocols), r[F::kProtocolsOffset]);
    for (int i = 1; i < count; ++i) text += format(",%d", r[F::kProtocolsOffset + i]);
    m->set_ignoredestprotocol(text.substr(0, 255));
    any = true;
  }
  if (present & F::kEthertypes) {
    const int count = r[F::kEthertypeCountOffset];
    if (count < 1 || count > static_cast<int>(F::kMaxEthertypes))
      throw CUnsupportedException("bad number of ethertypes");
    // Values are printed as four hex digits: the bytes 08 00 86 dd with a count of 2 give
    // "0x0800,0x86dd". The prefix stands once, before the first value, because it negates the
    // whole list.
    std::string text =
        format("%s0x%04x", prefix(F::kEthertypes), ByteOrder::BE::get16(r, F::kEthertypesOffset));
    for (int i = 1; i < count; ++i)
      text += format(",0x%04x", ByteOrder::BE::get16(r, F::kEthertypesOffset + 2 * i));
    m->set_ignoreethertype(text);
    any = true;
  }
  if (present & F::kDstPort) {
    const unsigned low = ByteOrder::BE::get16(r, F::kDstPortLowOffset);
    const unsigned high = ByteOrder::BE::get16(r, F::kDstPortHighOffset);
    // A range of one port shrinks to a single number: 80 and 80 give "80", while 80 and 90 give
    // "80-90".
    m->set_ignoredestport(low >= high ? format("%s%u", prefix(F::kDstPort), low)
                                      : format("%s%u-%u", prefix(F::kDstPort), low, high));
    any = true;
  }
  using Setter = void (tarn::FlowExclusion::*)(const std::string&);
  // A side's vNIC, or else its VM: the two share the side's offsets.
  auto endpoint = [&](uint32_t vnicBit, uint32_t vmBit, size_t uuidOff, size_t indexOff,
                      Setter setVnic, Setter setVm) {
    char id[256];
    // The vNIC bit is tested first, the same preference as on loading.
    if (present & vnicBit) {
      // The index was stored from a signed int, so it is read back as signed: ff ff ff ff is -1
      // again.
      vnicid2string(r + uuidOff, static_cast<int32_t>(ByteOrder::LE::get32(r, indexOff)), id,
                    sizeof id);
      (m->*setVnic)(std::string(prefix(vnicBit)) + id);
    } else if (present & vmBit) {
      uuid2string(r + uuidOff, id, sizeof id);
      (m->*setVm)(std::string(prefix(vmBit)) + id);
    } else {
      // Leaves before any is raised, so a side without an endpoint does not make the entry count
      // as filled.
      return;
    }
    any = true;
  };
  endpoint(F::kSrcVnic, F::kSrcVm, F::kSrcUuidOffset, F::kSrcIndexOffset,
           &tarn::FlowExclusion::set_ignoresourcevnic, &tarn::FlowExclusion::set_ignoresourcevm);
  endpoint(F::kDstVnic, F::kDstVm, F::kDstUuidOffset, F::kDstIndexOffset,
           &tarn::FlowExclusion::set_ignoredestvnic, &tarn::FlowExclusion::set_ignoredestvm);
  if (!any) throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "empty flow exclusion entry");
}

}  // namespace QrelFirewall
