/*
 * Turns a raw flow record and a mask into the key that decides which flows are counted together.
 * getAggregationKey starts from a zeroed image, copies in the selected fields, lets fillEndpoints
 * add those that depend on the record's layer and protocol, and hashes the result. Two records
 * share an image exactly when their selected fields agree, so the position and byte order of each
 * field are part of the key. The text functions read the same image back for messages and logs.
 */
#include "flow/FlowAggregationKey.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWHash.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;
namespace Mask = AggregationMask;
namespace Image = AggregationImage;

namespace {

constexpr uint8_t kIcmp = 1, kIPv6InIPv4 = 41, kIcmpV6 = 58, kTcp = 6, kUdp = 17;

// Writes the kind beside the address so that equal bytes of different families stay distinct. An
// IPv4 address fills 4 of the 16 bytes reserved and relies on the other 12 being zero already;
// size must not exceed 16.
void putAddress(uint8_t* image, size_t kindOff, size_t addrOff, uint32_t kind,
                const uint8_t* address, size_t size) {
  LE::put32(image, kindOff, kind);
  std::memcpy(image + addrOff, address, size);
}

// Fills the address, port and DPI fields the mask selects.
void fillEndpoints(const FWFlowRecord_t& record, uint32_t mask, uint8_t* image) {
  const uint8_t* raw = record.raw;
  const uint8_t type = raw[FlowRecord::kRecordType];
  // The record type is tested before the protocol: a layer-2 record is keyed by its MACs whatever
  // its protocol byte says, and it gets no ports.
  if (type == FlowRecord::kLayer2Pass || type == FlowRecord::kLayer2Drop) {
    if (mask & Mask::kSource)
      putAddress(image, Image::kSourceKind, Image::kSource, Image::kMac,
                 raw + FlowRecord::kSourceMac, FlowRecord::kMacSize);
    if (mask & Mask::kDest)
      putAddress(image, Image::kDestKind, Image::kDest, Image::kMac, raw + FlowRecord::kDestMac,
                 FlowRecord::kMacSize);
    return;
  }
  const FlowRecord::AreaLayout* layout = nullptr;
  uint32_t kind = Image::kNone;
  bool withPorts = false;
  // Protocols 0 and 1 imply the IPv4 area, 41 and 58 the IPv6 area, while TCP and UDP run over
  // both and need the family byte. Anything else leaves layout null, so the kinds stay kNone: two
  // flows of protocol 47 between different hosts get the same key if their other selected fields
  // match.
  switch (raw[FlowRecord::kProtocol]) {
    case 0:
    case kIcmp:
      layout = &FlowRecord::kIPv4Area, kind = Image::kIPv4;
      break;
    case kIPv6InIPv4:
    case kIcmpV6:
      layout = &FlowRecord::kIPv6Area, kind = Image::kIPv6;
      break;
    case kTcp:
    case kUdp:
      withPorts = true;
      if (raw[FlowRecord::kFamily] == FlowRecord::kFamilyIPv4)
        layout = &FlowRecord::kIPv4Area, kind = Image::kIPv4;
      else if (raw[FlowRecord::kFamily] == FlowRecord::kFamilyIPv6)
        layout = &FlowRecord::kIPv6Area, kind = Image::kIPv6;
      break;
    default:
      break;
  }
  if (!layout) return;
  if (mask & Mask::kSource)
    putAddress(image, Image::kSourceKind, Image::kSource, kind, raw + layout->source,
               layout->addressSize);
  if (mask & Mask::kDest)
    putAddress(image, Image::kDestKind, Image::kDest, kind, raw + layout->dest,
               layout->addressSize);
  if (!withPorts) return;
  // Ports are copied as raw network-order bytes, so port 443 is stored as 01 bb and has to be read
  // back with BE::get16.
  if (mask & Mask::kSourcePort)
    std::memcpy(image + Image::kSourcePort, raw + layout->sourcePort, 2);
  if (mask & Mask::kDestPort) std::memcpy(image + Image::kDestPort, raw + layout->destPort, 2);
  if (mask & Mask::kDpi) std::memcpy(image + Image::kDpi, raw + layout->dpi, FlowRecord::kDpiSize);
}

}  // namespace

uint64_t storedFlowId(const FWFlowRecord_t& record) {
  // ReadFlowRecordFields reads these same bytes big-endian, so the two values differ: bytes 00 00
  // 00 00 00 00 00 01 give 0x0100000000000000 here and 1 there. Don't compare one with the other.
  return LE::get64(record.raw, FlowRecord::kFlowId);
}

FWFlowAggregationKey_t getAggregationKey(const FWFlowRecord_t& record, uint32_t mask) {
  // The zero fill is what makes keys repeatable: unselected fields and the gaps between fields are
  // hashed too.
  FWFlowAggregationKey_t key{};
  if (!(mask & Mask::kOn)) {
    key.value = storedFlowId(record);
    return key;
  }
  const uint8_t* raw = record.raw;
  uint8_t* image = key.image;
  if (mask & Mask::kProtocol) image[Image::kProtocol] = raw[FlowRecord::kProtocol];
  if (mask & Mask::kRuleId) LE::put32(image, Image::kRuleId, LE::get32(raw, FlowRecord::kRuleId));
  // The record holds the direction in one byte; it is widened to the image's four.
  if (mask & Mask::kDirection) LE::put32(image, Image::kDirection, raw[FlowRecord::kDirection]);
  if (mask & Mask::kEtherType)
    std::memcpy(image + Image::kEtherType, raw + FlowRecord::kEtherType, 2);
  if (mask & Mask::kRecordType) image[Image::kRecordType] = raw[FlowRecord::kRecordType];
  if (mask & (Mask::kSource | Mask::kDest | Mask::kSourcePort | Mask::kDestPort))
    fillEndpoints(record, mask, image);
  // The hash covers all 84 bytes, so moving or resizing a field changes the keys.
  key.value = hashlittle2(image, Image::kSize, 0, 0);
  return key;
}

std::string aggregationAddressText(uint32_t kind, const uint8_t* address) {
  // The empty start is the result for an unknown kind; 46 bytes hold the longest IPv6 text and
  // also a MAC's 17 characters.
  char text[INET6_ADDRSTRLEN] = "";
  switch (kind) {
    case Image::kMac:
      std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1],
                    address[2], address[3], address[4], address[5]);
      break;
    case Image::kIPv4:
      inet_ntop(AF_INET, address, text, sizeof text);
      break;
    case Image::kIPv6:
      inet_ntop(AF_INET6, address, text, sizeof text);
      break;
    default:
      break;
  }
  return text;
}

void dumpAggregationKey(const FWFlowAggregationKey_t& key) {
  // Leaves early so that no text is formatted when flow logging is off.
  if (LogLevel(FW_LOG_FLOW) <= 0) return;
  const uint8_t* image = key.image;
  const uint32_t sourceKind = LE::get32(image, Image::kSourceKind);
  const uint32_t destKind = LE::get32(image, Image::kDestKind);
  if (sourceKind == Image::kNone)
    Log(LOG_DEBUG, "[DEBUG(%s)] Src addr not set\n", LogName(FW_LOG_FLOW));
  if (destKind == Image::kNone)
    Log(LOG_DEBUG, "[DEBUG(%s)] Dst addr not set\n", LogName(FW_LOG_FLOW));
  char line[512];
  // The precision in %.24s bounds the read, since the DPI bytes may fill their field without a
  // closing NUL.
  std::snprintf(line, sizeof line,
                "hash:0x%llx Src:%s Dst:%s prot:%u SPort:%u DPort:%u Rule:%u Dir:%u RecTy:%u "
                "Attrs:%.24s Ether:0x%04x ",
                static_cast<unsigned long long>(key.value),
                aggregationAddressText(sourceKind, image + Image::kSource).c_str(),
                aggregationAddressText(destKind, image + Image::kDest).c_str(),
                image[Image::kProtocol], BE::get16(image, Image::kSourcePort),
                BE::get16(image, Image::kDestPort), LE::get32(image, Image::kRuleId),
                LE::get32(image, Image::kDirection), image[Image::kRecordType],
                reinterpret_cast<const char*>(image + Image::kDpi),
                BE::get16(image, Image::kEtherType));
  Log(LOG_DEBUG, "[DEBUG(%s)] %s\n", LogName(FW_LOG_FLOW), line);
}

}  // namespace QrelFirewall
