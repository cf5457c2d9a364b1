/*
 * Converts flows between their JSON description and the fixed 246-byte record. Bytes 0 to 141 have
 * the same layout for both families; from 142 on, an Area table gives the offsets, so code that
 * touches addresses, ports, states or dpi must pick the table first. Loading starts from a zeroed
 * record and overwrites fields one by one, so what a description omits stays zero or takes its
 * default. The way back, through dumpFlows and describeFlow, picks the table from the stored
 * family byte alone and shows only part of the fields.
 */
#include "FlowRecordDescription.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "AddressText.h"
#include "ConnectionDescription.h"
#include "HostFields.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

using HostFields::field;
namespace BE = ByteOrder::BE;
namespace LE = ByteOrder::LE;

// Byte order differs by field: id, ethertype and ports are big-endian, while times, counters,
// rule, tcpNumber and states are little-endian.
constexpr size_t kId = 0, kExported = 72, kStart = 76, kEnd = 80, kKind = 84, kProtocol = 86,
                 kFamily = 87, kEthertype = 88, kFromMac = 90, kToMac = 96, kCounters = 102,
                 kRule = 134, kDirection = 138, kPair = 139, kFlags = 141;
constexpr uint8_t kFamilyIPv4 = 2, kFamilyIPv6 = 28;
constexpr uint16_t kEtherIPv4 = 0x0800, kEtherIPv6 = 0x86dd;
constexpr size_t kDpiSize = 24;

// One layout of the address area.
struct Area {
  // Offsets count from the start of the record, not from the start of the area.
  size_t addressSize, from, to, via, dpi, fromPort, toPort, viaPort, tcpNumber, states;
};
constexpr Area kIPv4Area{4, 142, 146, 150, 154, 178, 180, 182, 184, 186};
// The via address ends at 190 but dpi starts at 206, so bytes 190 to 205 stay zero; the states end
// at 242, within the 246 bytes.
constexpr Area kIPv6Area{16, 142, 158, 174, 206, 230, 232, 234, 236, 238};

// An address field, 0 when absent, else its family (1 IPv4, 2 IPv6).
int addressOf(const nlohmann::json& d, const char* key, const std::string& where,
              uint8_t (&out)[16]) {
  // All 16 bytes are cleared first, so an absent address is later copied as zeros instead of stack
  // contents.
  std::memset(out, 0, sizeof out);
  if (!d.contains(key)) return 0;
  const int family = ipFromText(field<std::string>(d, key, "", where), out);
  if (family == 0) HostFields::refuse(where, key, "must be an IPv4 or IPv6 address");
  return family;
}

void putMac(const nlohmann::json& d, const char* key, const std::string& where, uint8_t* out) {
  if (d.contains(key) && !macFromText(field<std::string>(d, key, "", where), out))
    HostFields::refuse(where, key, "must be a MAC address such as 00:50:56:00:00:01");
}

// A pair of small numbers ("icmp", "pair", "states").
template <typename T>
bool pairOf(const nlohmann::json& d, const char* key, const std::string& where, T (&out)[2]) {
  // A missing key and an empty list both return false with out unset, so callers may read out only
  // after true.
  const nlohmann::json& list = HostFields::array(d, key, where);
  if (list.empty()) return false;
  if (list.size() != 2) HostFields::refuse(where, key, "must hold two numbers");
  out[0] = HostFields::integer<T>(list[0], where, key);
  out[1] = HostFields::integer<T>(list[1], where, key);
  return true;
}

std::string ipText(const uint8_t* p, bool v6) {
  // INET6_ADDRSTRLEN is large enough for either family, and the zeroed buffer yields an empty text
  // if the conversion fails.
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(v6 ? AF_INET6 : AF_INET, p, buf, sizeof buf);
  return buf;
}

}  // namespace

FlowRecordBytes flowFromDescription(const nlohmann::json& d, const std::string& where) {
  if (!d.is_object()) throw std::runtime_error(where + ": a flow must be a JSON object");
  FlowRecordBytes r{};
  uint8_t from[16], to[16], via[16];
  const int fromFamily = addressOf(d, "from", where, from);
  const int toFamily = addressOf(d, "to", where, to);
  const int viaFamily = addressOf(d, "via", where, via);
  // The from address decides the family, then to; the check below holds the others to it. With
  // neither present family is 0, so a via address alone is refused.
  const int family = fromFamily ? fromFamily : toFamily;
  if ((toFamily && toFamily != family) || (viaFamily && viaFamily != family))
    HostFields::refuse(where, "to", "addresses must be of one family");
  const uint8_t familyByte =
      field<uint8_t>(d, "family", family == 2 ? kFamilyIPv6 : kFamilyIPv4, where);
  // Addresses outrank the family byte here: it picks the layout only when there are none, so
  // {"family": 28} alone gives kIPv6Area.
  const bool v6 = family == 2 || (family == 0 && familyByte == kFamilyIPv6);
  const Area& area = v6 ? kIPv6Area : kIPv4Area;

  uint8_t* raw = r.data();
  BE::put64(raw, kId, field<uint64_t>(d, "id", 0, where));
  LE::put32(raw, kExported, field<uint32_t>(d, "exported", 0, where));
  LE::put32(raw, kStart, field<uint32_t>(d, "start", 0, where));
  LE::put32(raw, kEnd, field<uint32_t>(d, "end", 0, where));
  raw[kKind] = field<uint8_t>(d, "kind", 2, where);
  raw[kProtocol] = protocolFromDescription(d, where);
  raw[kFamily] = familyByte;
  BE::put16(raw, kEthertype, field<uint16_t>(d, "ethertype", v6 ? kEtherIPv6 : kEtherIPv4, where));
  putMac(d, "fromMac", where, raw + kFromMac);
  putMac(d, "toMac", where, raw + kToMac);
  const nlohmann::json& counters = HostFields::array(d, "counters", where);
  // The limit keeps the loop inside the counter area: the fourth counter is at 102 + 8 * 3 = 126
  // and ends at 134, where the rule begins.
  if (counters.size() > 4) HostFields::refuse(where, "counters", "holds at most 4 numbers");
  for (size_t i = 0; i < counters.size(); ++i)
    LE::put64(raw, kCounters + 8 * i,
              HostFields::integer<uint64_t>(counters[i], where, "counters"));
  LE::put32(raw, kRule, field<uint32_t>(d, "rule", 0, where));
  raw[kDirection] = field<uint8_t>(d, "direction", 0, where);
  uint8_t pair[2];
  if (pairOf(d, "pair", where, pair)) raw[kPair] = pair[0], raw[kPair + 1] = pair[1];
  raw[kFlags] = field<uint8_t>(d, "flags", 0, where);

  std::memcpy(raw + area.from, from, area.addressSize);
  std::memcpy(raw + area.to, to, area.addressSize);
  std::memcpy(raw + area.via, via, area.addressSize);
  BE::put16(raw, area.fromPort, field<uint16_t>(d, "fromPort", 0, where));
  BE::put16(raw, area.toPort, field<uint16_t>(d, "toPort", 0, where));
  BE::put16(raw, area.viaPort, field<uint16_t>(d, "viaPort", 0, where));
  uint8_t icmp[2];
  // Must follow the fromPort write, because it overwrites those two bytes. For [8, 0] they become
  // 8 and 0, which describeFlow shows as fromPort 2048.
  if (pairOf(d, "icmp", where, icmp))
    raw[area.fromPort] = icmp[0], raw[area.fromPort + 1] = icmp[1];
  LE::put16(raw, area.tcpNumber, field<uint16_t>(d, "tcpNumber", 0, where));
  uint16_t states[2];
  if (pairOf(d, "states", where, states)) {
    LE::put16(raw, area.states, states[0]);
    LE::put16(raw, area.states + 2, states[1]);
  }
  const std::string dpi = field<std::string>(d, "dpi", "", where);
  // This bound protects the port behind dpi: 24 bytes from 154 end at 178, the IPv4 fromPort. A
  // shorter text is padded by the record's zeros; a full one has no terminator.
  if (dpi.size() > kDpiSize) HostFields::refuse(where, "dpi", "holds at most 24 bytes");
  std::memcpy(raw + area.dpi, dpi.data(), dpi.size());
  return r;
}

nlohmann::json describeFlow(const FlowRecordBytes& r) {
  const uint8_t* raw = r.data();
  const bool v6 = raw[kFamily] == kFamilyIPv6;
  const Area& area = v6 ? kIPv6Area : kIPv4Area;
  nlohmann::json counters = nlohmann::json::array();
  for (size_t i = 0; i < 4; ++i) counters.push_back(LE::get64(raw, kCounters + 8 * i));
  return {{"id", BE::get64(raw, kId)},
          {"kind", raw[kKind]},
          {"protocol", raw[kProtocol]},
          {"family", raw[kFamily]},
          {"ethertype", BE::get16(raw, kEthertype)},
          {"from", ipText(raw + area.from, v6)},
          {"fromPort", BE::get16(raw, area.fromPort)},
          {"to", ipText(raw + area.to, v6)},
          {"toPort", BE::get16(raw, area.toPort)},
          {"fromMac", macToText(raw + kFromMac)},
          {"toMac", macToText(raw + kToMac)},
          {"counters", counters},
          {"rule", LE::get32(raw, kRule)},
          {"direction", raw[kDirection]}};
}

std::vector<FlowRecordBytes> loadFlows(const nlohmann::json& filter, const std::string& where) {
  std::vector<FlowRecordBytes> flows;
  const nlohmann::json& list = HostFields::array(filter, "flows", where);
  // The index goes into the place name, so an error in the third flow names flows[2]. The first
  // bad flow throws and no partial list is returned.
  for (size_t i = 0; i < list.size(); ++i)
    flows.push_back(flowFromDescription(list[i], where + ".flows[" + std::to_string(i) + "]"));
  return flows;
}

nlohmann::json dumpFlows(const std::vector<FlowRecordBytes>& flows) {
  nlohmann::json list = nlohmann::json::array();
  for (const FlowRecordBytes& f : flows) list.push_back(describeFlow(f));
  return list;
}

}  // namespace Sim
