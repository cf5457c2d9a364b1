/*
 * Decodes a raw flow record into plain structs at fixed offsets. ReadFlowRecordFields reads the
 * common fields and calls ReadFlowAddresses once per address layout. Nothing is validated here;
 * choosing the area that applies is left to the user of the result.
 */
#include "flow/FlowRecordDecoder.h"

#include <cstring>

#include "byteorder/ByteOrder.h"

namespace QrelFirewall {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;
using namespace FlowRecord;

FWFlowAddresses ReadFlowAddresses(const FWFlowRecord_t& record, const AreaLayout& layout) {
  const uint8_t* raw = record.raw;
  // The zero start matters for IPv4, where just addressSize bytes of each address are written, and
  // for hasMiddle, which the loop below only ever turns on.
  FWFlowAddresses a{};
  std::memcpy(a.source, raw + layout.source, layout.addressSize);
  std::memcpy(a.dest, raw + layout.dest, layout.addressSize);
  std::memcpy(a.middle, raw + layout.middle, layout.addressSize);
  for (size_t i = 0; i < layout.addressSize; ++i) a.hasMiddle = a.hasMiddle || a.middle[i] != 0;
  std::memcpy(a.dpi, raw + layout.dpi, kDpiSize);
  a.sourcePort = BE::get16(raw, layout.sourcePort);
  a.destPort = BE::get16(raw, layout.destPort);
  a.middlePort = BE::get16(raw, layout.middlePort);
  // ICMP type and code share the two source port bytes: 08 00 reads as type 8, code 0, and also as
  // sourcePort 2048. The protocol decides which reading is meaningful.
  a.icmpType = LE::get8(raw, layout.sourcePort);
  a.icmpCode = LE::get8(raw, layout.sourcePort + 1);
  a.tcpNumber = LE::get16(raw, layout.tcpNumber);
  a.stateOneSide = LE::get16(raw, layout.stateOneSide);
  a.stateOtherSide = LE::get16(raw, layout.stateOtherSide);
  return a;
}

FWFlowFields ReadFlowRecordFields(const FWFlowRecord_t& record) {
  const uint8_t* raw = record.raw;
  FWFlowFields f{};
  // Big-endian, like the ethertype and ports, whereas the counters, times and rule id are
  // little-endian.
  f.flowId = BE::get64(raw, kFlowId);
  f.exportedValue = LE::get32(raw, kExportedValue);
  f.startTime = LE::get32(raw, kStartTime);
  f.endTime = LE::get32(raw, kEndTime);
  f.recordType = LE::get8(raw, kRecordType);
  f.protocol = LE::get8(raw, kProtocol);
  f.family = LE::get8(raw, kFamily);
  f.etherType = BE::get16(raw, kEtherType);
  std::memcpy(f.sourceMac, raw + kSourceMac, kMacSize);
  std::memcpy(f.destMac, raw + kDestMac, kMacSize);
  f.packetsIn = LE::get64(raw, kPacketsIn);
  f.packetsOut = LE::get64(raw, kPacketsOut);
  f.bytesIn = LE::get64(raw, kBytesIn);
  f.bytesOut = LE::get64(raw, kBytesOut);
  f.ruleId = LE::get32(raw, kRuleId);
  f.direction = LE::get8(raw, kDirection);
  f.byte139 = LE::get8(raw, kByte139);
  f.byte140 = LE::get8(raw, kByte140);
  f.flags = LE::get8(raw, kFlags);
  f.areaWord = LE::get64(raw, kAddressArea);
  // Both areas are decoded whatever the family, so the one that doesn't apply holds meaningless
  // values.
  f.ipv4 = ReadFlowAddresses(record, kIPv4Area);
  f.ipv6 = ReadFlowAddresses(record, kIPv6Area);
  return f;
}

}  // namespace QrelFirewall
