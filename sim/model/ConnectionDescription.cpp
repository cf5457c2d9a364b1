/*
 * Converts a connection between its JSON description and the module's fixed record.
 * connectionFromDescription reads and checks the addresses first, because their family sets the
 * default family and ethertype and the place of the destination. describeConnection goes the other
 * way and has only the family byte to tell the layouts apart. Byte order is mixed: the counters
 * are little-endian, the other multi-byte numbers big-endian.
 */
#include "ConnectionDescription.h"

#include <arpa/inet.h>

#include <cstring>

#include "AddressText.h"
#include "HostFields.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

using HostFields::field;

constexpr size_t kId = 0, kProtocol = 86, kFamily = 87, kEthertype = 88, kCounters = 102;
constexpr size_t kSource = 142, kSourceV4End = 146, kDestinationV6 = 158;
constexpr size_t kSourcePort = 178, kDestinationPort = 180;
constexpr uint8_t kFamilyIPv4 = 2, kFamilyIPv6 = 10, kFamilyIPv6Other = 28;
constexpr uint16_t kEtherIPv4 = 0x0800, kEtherIPv6 = 0x86dd;

struct Protocol {
  const char* name;
  uint8_t number;
};
constexpr Protocol kProtocols[] = {{"icmp", 1}, {"tcp", 6}, {"udp", 17}, {"ipv6-icmp", 58}};

// Both addresses of one family: 1 IPv4, 2 IPv6.
int readAddresses(const nlohmann::json& d, const std::string& where, uint8_t (&from)[16],
                  uint8_t (&to)[16]) {
  const int family = ipFromText(field<std::string>(d, "from", "", where), from);
  if (family == 0) HostFields::refuse(where, "from", "must be an IPv4 or IPv6 address");
  // 'from' has a real family by now, so an unreadable 'to', which yields 0, is refused here as
  // well.
  if (ipFromText(field<std::string>(d, "to", "", where), to) != family)
    HostFields::refuse(where, "to", "must be an address of the family of 'from'");
  return family;
}

std::string ipText(const uint8_t* p, bool v6) {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(v6 ? AF_INET6 : AF_INET, p, buf, sizeof buf);
  return buf;
}

}  // namespace

uint8_t protocolFromDescription(const nlohmann::json& d, const std::string& where) {
  if (!d.contains("protocol")) return 0;
  const nlohmann::json& p = d.at("protocol");
  // Whatever is not a string goes to the integer reader, so a protocol without a name in the table
  // can be given by number.
  if (!p.is_string()) return HostFields::integer<uint8_t>(p, where, "protocol");
  for (const Protocol& known : kProtocols) {
    if (p.get<std::string>() == known.name) return known.number;
  }
  HostFields::refuse(where, "protocol", "must be tcp, udp, icmp, ipv6-icmp or a number");
}

ConnectionRecord connectionFromDescription(const nlohmann::json& d, const std::string& where) {
  namespace BE = ByteOrder::BE;
  ConnectionRecord r{};
  uint8_t from[16], to[16];
  const bool v6 = readAddresses(d, where, from, to) == 2;
  BE::put64(r.data(), kId, field<uint64_t>(d, "id", 0, where));
  r[kProtocol] = protocolFromDescription(d, where);
  // describeConnection finds the destination by this byte, so an override has to stay within the
  // family of the addresses.
  r[kFamily] = field<uint8_t>(d, "family", v6 ? kFamilyIPv6 : kFamilyIPv4, where);
  BE::put16(r.data(), kEthertype,
            field<uint16_t>(d, "ethertype", v6 ? kEtherIPv6 : kEtherIPv4, where));
  const nlohmann::json& counters = HostFields::array(d, "counters", where);
  // The record has room for four counters of 8 bytes, from 102 up to 134; those not given stay
  // zero.
  if (counters.size() > 4) HostFields::refuse(where, "counters", "holds at most 4 numbers");
  for (size_t i = 0; i < counters.size(); ++i)
    ByteOrder::LE::put64(r.data(), kCounters + 8 * i,
                         HostFields::integer<uint64_t>(counters[i], where, "counters"));
  std::memcpy(r.data() + kSource, from, v6 ? 16 : 4);
  // The destination follows the source directly: 142 + 4 = 146 for IPv4, 142 + 16 = 158 for IPv6.
  std::memcpy(r.data() + (v6 ? kDestinationV6 : kSourceV4End), to, v6 ? 16 : 4);
  BE::put16(r.data(), kSourcePort, field<uint16_t>(d, "fromPort", 0, where));
  BE::put16(r.data(), kDestinationPort, field<uint16_t>(d, "toPort", 0, where));
  return r;
}

nlohmann::json describeConnection(const ConnectionRecord& r) {
  namespace BE = ByteOrder::BE;
  const uint8_t family = r[kFamily];
  // Two family numbers count as IPv6 here, although the default written for IPv6 addresses is only
  // the first.
  const bool v6 = family == kFamilyIPv6 || family == kFamilyIPv6Other;
  nlohmann::json counters = nlohmann::json::array();
  // All four counters are listed, so a description that gave fewer comes back with zeros at the
  // end.
  for (size_t i = 0; i < 4; ++i)
    counters.push_back(ByteOrder::LE::get64(r.data(), kCounters + 8 * i));
  return {{"id", BE::get64(r.data(), kId)},
          {"protocol", r[kProtocol]},
          {"family", family},
          {"ethertype", BE::get16(r.data(), kEthertype)},
          {"from", ipText(r.data() + kSource, v6)},
          {"fromPort", BE::get16(r.data(), kSourcePort)},
          {"to", ipText(r.data() + (v6 ? kDestinationV6 : kSourceV4End), v6)},
          {"toPort", BE::get16(r.data(), kDestinationPort)},
          {"counters", counters}};
}

}  // namespace Sim
