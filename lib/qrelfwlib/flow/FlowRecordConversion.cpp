/*
 * Fills protobuf flow messages from raw records and keeps the running totals of aggregated
 * entries. buildFlowRecord takes its fields from the decoded record; buildAggregatedRecord takes
 * the selected ones from the key's image and the rest from the record it is given. Both clear the
 * message and end with one record's counters and a session count of 1. For a merged entry,
 * applyTotals therefore has to come after the build, with totals begun by flowTotals and extended
 * by mergeFlowRecord.
 */
#include "flow/FlowRecordConversion.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "flow/FlowRecordDecoder.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWSslNames.h"

namespace QrelFirewall {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;
namespace Mask = AggregationMask;
namespace Image = AggregationImage;

namespace {

constexpr uint8_t kIcmp = 1, kTcp = 6, kUdp = 17, kIPv6InIPv4 = 41, kIcmpV6 = 58;
constexpr uint32_t kDecodedDpiSize = 128;

std::string addressText(int family, const uint8_t* address) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(family, address, text, sizeof text);
  return text;
}

std::string macText(const uint8_t* mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

void addDpiAttributes(const uint8_t* area, tarn::FlowRecord* out) {
  // A leading zero byte means there is no DPI text, and then no attribute is added at all.
  // Otherwise exactly one is added: the decoded form, or the raw text when decoding fails.
  if (area[0] == 0) return;
  const char* raw = reinterpret_cast<const char*>(area);
  char decoded[kDecodedDpiSize];
  if (FormatSslInfo(raw, FlowRecord::kDpiSize, decoded, sizeof decoded)) {
    out->add_attributes(decoded);
    return;
  }
  // The area need not end in a NUL: never read past its 24 bytes.
  const std::string text(raw, strnlen(raw, FlowRecord::kDpiSize));
  Log(LOG_WARNING, "[WARN] Decode DPI attribute failed for %s\n", text.c_str());
  out->add_attributes(text);
}

tarn::FlowRecord::SessionDirection sessionDirection(uint32_t direction) {
  // Any value other than kDirectionIn counts as outgoing, so an unexpected direction byte still
  // gives a valid enum value.
  return direction == FlowRecord::kDirectionIn ? tarn::FlowRecord::VNIC_AS_DESTINATION
                                               : tarn::FlowRecord::VNIC_AS_SOURCE;
}

// The fields every conversion takes from the record itself.
void fillCommon(const FWFlowFields& f, const std::string& vnicId, tarn::FlowRecord* out) {
  // The cast is unchecked; records are expected to have passed isConvertibleFlow first.
  out->set_rectype(static_cast<tarn::FlowRecord::RecordType>(f.recordType));
  out->set_vnicid(vnicId);
  out->set_starttime(f.startTime);
  out->set_endtime(f.endTime);
  out->set_ethertype(f.etherType);
  // Type and code come from the address area that matches the protocol, and stay unset for other
  // protocols.
  if (f.protocol == kIcmp) {
    out->set_icmptype(f.ipv4.icmpType);
    out->set_icmpcode(f.ipv4.icmpCode);
  } else if (f.protocol == kIcmpV6) {
    out->set_icmptype(f.ipv6.icmpType);
    out->set_icmpcode(f.ipv6.icmpCode);
  }
  // The message's counters and id are signed, so an unsigned value of 2^63 or more shows up as
  // negative with the same bits.
  out->set_flowid(static_cast<int64_t>(f.flowId));
  out->set_inpkts(static_cast<int64_t>(f.packetsIn));
  out->set_outpkts(static_cast<int64_t>(f.packetsOut));
  out->set_inbytes(static_cast<int64_t>(f.bytesIn));
  out->set_outbytes(static_cast<int64_t>(f.bytesOut));
  out->set_sessions(1);
}

bool isLayer2(uint8_t type) {
  return type == FlowRecord::kLayer2Pass || type == FlowRecord::kLayer2Drop;
}

}  // namespace

std::string tcpStateName(uint16_t state) {
  static const char* const kNames[] = {"CLOSED",  "LISTEN",    "SYNSENT",  "SYNRECV",
                                       "EST",     "CLOSEWAIT", "FINWAIT1", "CLOSING",
                                       "LASTACK", "FINWAIT2",  "TIMEWAIT"};
  // The names are indexed by state number, so their order matters: 4 gives "EST", 10 gives
  // "TIMEWAIT", and 11 falls through to "Other(11)".
  if (state < std::size(kNames)) return kNames[state];
  return "Other(" + std::to_string(state) + ")";
}

bool isConvertibleFlow(const FWFlowRecord_t& record) {
  const uint8_t type = record.raw[FlowRecord::kRecordType];
  // Relies on the convertible types being one unbroken range from kActive to kRejected.
  if (type >= FlowRecord::kActive && type <= FlowRecord::kRejected) return true;
  Log(LOG_WARNING, "[WARN] Skipping flow record of unknown type %d\n", type);
  return false;
}

void buildFlowRecord(const FWFlowRecord_t& record, const std::string& vnicId,
                     tarn::FlowRecord* out) {
  const FWFlowFields f = ReadFlowRecordFields(record);
  // Clearing first lets a caller reuse one message without fields of the previous flow showing
  // through.
  out->Clear();
  // The branches choose addresses by the same rules as fillEndpoints in the aggregation key, with
  // layer 2 tested first; keep the two in step, or a flow will show different addresses with
  // aggregation on and off. A protocol that matches no branch, such as 47, leaves source and dest
  // unset.
  if (isLayer2(f.recordType)) {
    out->set_source(macText(f.sourceMac));
    out->set_dest(macText(f.destMac));
  } else if (f.protocol == 0 || f.protocol == kIcmp) {
    out->set_source(addressText(AF_INET, f.ipv4.source));
    out->set_dest(addressText(AF_INET, f.ipv4.dest));
  } else if (f.protocol == kIPv6InIPv4 || f.protocol == kIcmpV6) {
    out->set_source(addressText(AF_INET6, f.ipv6.source));
    out->set_dest(addressText(AF_INET6, f.ipv6.dest));
  } else if ((f.protocol == kTcp || f.protocol == kUdp) && f.byFamily()) {
    const FWFlowAddresses& a = *f.byFamily();
    // byFamily points at one of f's own members, so comparing addresses tells which family was
    // chosen. This would stop working if a were a copy.
    const int family = &a == &f.ipv4 ? AF_INET : AF_INET6;
    out->set_source(addressText(family, a.source));
    out->set_dest(addressText(family, a.dest));
    out->set_sourceport(a.sourcePort);
    out->set_destport(a.destPort);
    if (f.protocol == kTcp)
      out->set_tcpstate(tcpStateName(f.direction == FlowRecord::kDirectionIn ? a.stateOtherSide
                                                                             : a.stateOneSide));
    addDpiAttributes(a.dpi, out);
  }
  out->set_protocol(f.protocol);
  out->set_ruleid(f.ruleId);
  out->set_direction(sessionDirection(f.direction));
  fillCommon(f, vnicId, out);
}

void buildAggregatedRecord(const FWFlowRecord_t& record, const std::string& vnicId,
                           const FWFlowAggregationKey_t& key, uint32_t mask,
                           tarn::FlowRecord* out) {
  const FWFlowFields f = ReadFlowRecordFields(record);
  const uint8_t* image = key.image;
  out->Clear();
  if (mask & Mask::kSource) {
    const uint32_t kind = LE::get32(image, Image::kSourceKind);
    // A side whose address was not recorded in the key stays unset in the message instead of
    // becoming empty text.
    if (kind != Image::kNone) out->set_source(aggregationAddressText(kind, image + Image::kSource));
  }
  if (mask & Mask::kDest) {
    const uint32_t kind = LE::get32(image, Image::kDestKind);
    if (kind != Image::kNone) out->set_dest(aggregationAddressText(kind, image + Image::kDest));
  }
  if (mask & Mask::kProtocol) out->set_protocol(image[Image::kProtocol]);
  // Unlike the addresses, a selected port is set even when the flow has none: an ICMP flow gets
  // port 0.
  if (mask & Mask::kDestPort) out->set_destport(BE::get16(image, Image::kDestPort));
  if (mask & Mask::kSourcePort) out->set_sourceport(BE::get16(image, Image::kSourcePort));
  // The message requires a rule id and a direction: unselected, they are
  // the first record's.
  out->set_ruleid(mask & Mask::kRuleId ? LE::get32(image, Image::kRuleId) : f.ruleId);
  out->set_direction(sessionDirection(mask & Mask::kDirection ? LE::get32(image, Image::kDirection)
                                                              : f.direction));
  // Ethertype, record type and times come from this record even when the mask leaves them out of
  // the key, so for a merged entry they describe just one of its flows.
  fillCommon(f, vnicId, out);
  // The TCP state and DPI text are not read from the image but from the record's own address area.
  if ((f.protocol == kTcp || f.protocol == kUdp) && f.byFamily()) {
    const FWFlowAddresses& a = *f.byFamily();
    if (f.protocol == kTcp) out->set_tcpstate(tcpStateName(a.stateOtherSide));
    if (mask & Mask::kDpi) addDpiAttributes(a.dpi, out);
  }
}

// Gives the totals of a single record, used both to start an entry and as the amount to add in a
// merge. It reads the raw bytes directly, which avoids decoding the whole record.
FlowTotals flowTotals(const FWFlowRecord_t& record) {
  namespace R = FlowRecord;
  FlowTotals t;
  t.inPkts = static_cast<int64_t>(LE::get64(record.raw, R::kPacketsIn));
  t.outPkts = static_cast<int64_t>(LE::get64(record.raw, R::kPacketsOut));
  t.inBytes = static_cast<int64_t>(LE::get64(record.raw, R::kBytesIn));
  t.outBytes = static_cast<int64_t>(LE::get64(record.raw, R::kBytesOut));
  t.startTime = LE::get32(record.raw, R::kStartTime);
  t.endTime = LE::get32(record.raw, R::kEndTime);
  t.sessions = 1;
  return t;
}

void mergeFlowRecord(const FWFlowRecord_t& record, FlowTotals* totals) {
  const FlowTotals more = flowTotals(record);
  // Counters wrap as the kernel's do rather than overflow a signed sum.
  const auto add = [](int64_t total, int64_t n) {
    // The sum is done unsigned because signed overflow is undefined; INT64_MAX plus 1 becomes
    // INT64_MIN.
    return static_cast<int64_t>(static_cast<uint64_t>(total) + static_cast<uint64_t>(n));
  };
  totals->inPkts = add(totals->inPkts, more.inPkts);
  totals->outPkts = add(totals->outPkts, more.outPkts);
  totals->inBytes = add(totals->inBytes, more.inBytes);
  totals->outBytes = add(totals->outBytes, more.outBytes);
  // The entry spans from the earliest start to the latest end. A start of 0 is ignored, as it
  // would otherwise win over each real time: starts 100, 0 and 90 give 90.
  if (more.startTime != 0 && totals->startTime > more.startTime) totals->startTime = more.startTime;
  if (totals->endTime < more.endTime) totals->endTime = more.endTime;
  // One per record merged, on top of the 1 set by flowTotals, so an entry of three records reports
  // 3.
  totals->sessions += 1;
}

// Overwrites the single-record values left by the build functions and touches no other field.
void applyTotals(const FlowTotals& totals, tarn::FlowRecord* out) {
  out->set_inpkts(totals.inPkts);
  out->set_outpkts(totals.outPkts);
  out->set_inbytes(totals.inBytes);
  out->set_outbytes(totals.outBytes);
  out->set_starttime(totals.startTime);
  out->set_endtime(totals.endTime);
  out->set_sessions(totals.sessions);
}

}  // namespace QrelFirewall
