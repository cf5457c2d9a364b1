/*
 * Prints one flow record as a single line of text. The record is decoded once, small helpers turn
 * its fields into words, and the endpoint column is built in a separate buffer before everything
 * is printed together. The record type decides first whether the endpoints are MAC addresses;
 * otherwise the protocol selects the address form, with ports, ICMP numbers or neither. Columns
 * that do not apply come out empty, so their separating spaces remain.
 */
#include "FlowLine.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "Printers.h"
#include "SslInfoText.h"

namespace Qrelioctl {

namespace {

using QrelFirewall::FWFlowAddresses;
using QrelFirewall::FWFlowFields;

constexpr uint8_t kIcmp = 1, kTcp = 6, kUdp = 17, kIPv6InIPv4 = 41, kIcmpV6 = 58;
constexpr size_t kEndpointSize = 128;

// The endpoint text is cut at its buffer's end.
__attribute__((format(printf, 2, 3))) void endpointf(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, kEndpointSize, format, args);
  va_end(args);
}

const char* kindName(uint8_t kind) {
  static const char* const kNames[] = {"Active", "Inactive", "Drop", "L2 pass", "L2 drop"};
  // Kinds count from 1 and the array from 0, so kind 3 gives "Drop"; 0 and anything above 5 give
  // "Invalid".
  return kind >= 1 && kind <= 5 ? kNames[kind - 1] : "Invalid";
}

bool isLayer2(uint8_t kind) {
  return kind == 4 || kind == 5;
}

std::string protocolName(const FWFlowFields& f) {
  if (isLayer2(f.recordType)) return "";
  protoent entry;
  protoent* found = nullptr;
  char scratch[1024];
  // The call also returns 0 when the number has no entry and then leaves found null, so both are
  // tested. A number without an entry, say 200, prints as "other(200)".
  if (getprotobynumber_r(f.protocol, &entry, scratch, sizeof scratch, &found) == 0 && found)
    return found->p_name;
  char text[16];
  std::snprintf(text, sizeof text, "other(%d)", f.protocol);
  return text;
}

const char* directionName(uint8_t direction) {
  return direction == 1 ? "IN" : direction == 2 ? "OUT" : "N/A";
}

std::string pairText(const FWFlowFields& f) {
  // Drop and layer 2 records have no pair to show; the column stays empty.
  if (f.recordType >= 3 && f.recordType <= 5) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%d %d", f.byte139, f.byte140);
  return text;
}

const char* flagsText(const FWFlowFields& f) {
  if (f.recordType != 1 && f.recordType != 2) return "";
  static const char* const kTexts[] = {"", "(blocked)", "(S)", "(blocked,S)"};
  // The two low bits index the table: 1 is blocked, 2 is S, and 3 is both. The mask keeps higher
  // bits from running past its four texts.
  return kTexts[f.flags & 3];
}

struct Addresses {
  // INET6_ADDRSTRLEN is the larger of the two address text sizes, so the same buffers serve both
  // families.
  char source[INET6_ADDRSTRLEN], dest[INET6_ADDRSTRLEN], middle[INET6_ADDRSTRLEN];
};

Addresses addressTexts(const FWFlowAddresses& a, int family) {
  // Zeroed so that an address inet_ntop cannot convert prints as an empty string. The middle
  // address is converted even when there is none; callers check hasMiddle before using it.
  Addresses t{};
  inet_ntop(family, a.source, t.source, sizeof t.source);
  inet_ntop(family, a.dest, t.dest, sizeof t.dest);
  inet_ntop(family, a.middle, t.middle, sizeof t.middle);
  return t;
}

// "src -> dst" or "src -> middle -> dst", then `tail`.
void plainEndpoint(char* out, const FWFlowAddresses& a, int family, const char* tail) {
  const Addresses t = addressTexts(a, family);
  if (a.hasMiddle)
    endpointf(out, "%s -> %s -> %s%s", t.source, t.middle, t.dest, tail);
  else
    endpointf(out, "%s -> %s%s", t.source, t.dest, tail);
}

void icmpEndpoint(char* out, const FWFlowAddresses& a, int family) {
  char numbers[16];
  // The leading space separates the numbers from the destination, as the tail is appended
  // directly: type 8, code 0 gives " 8 0".
  std::snprintf(numbers, sizeof numbers, " %d %d", a.icmpType, a.icmpCode);
  plainEndpoint(out, a, family, numbers);
}

// Address, service and port of each end, then the TCP part or the TLS text.
void portEndpoint(char* out, const FWFlowFields& f, const FWFlowAddresses& a, int family) {
  const char* protocol = f.protocol == kTcp ? "tcp" : "udp";
  const Addresses t = addressTexts(a, family);
  char sourceService[32], destService[32], middleService[32];
  // The decoded ports are in host order, as their direct printing below shows, while the service
  // lookup is handed network order.
  GetServiceName(protocol, htons(a.sourcePort), sourceService);
  GetServiceName(protocol, htons(a.destPort), destService);
  GetServiceName(protocol, htons(a.middlePort), middleService);
  char tls[kSslInfoTextSize];
  GetSslInfoText(tls, reinterpret_cast<const char*>(a.dpi));
  // Has the same limit as the final text, so long addresses and service names are cut at 127
  // characters here, and what is appended later may then be lost altogether.
  char ends[kEndpointSize];
  if (a.hasMiddle)
    endpointf(ends, "%s:%s(%d) -> %s:%s(%d) -> %s:%s(%d)", t.source, sourceService, a.sourcePort,
              t.middle, middleService, a.middlePort, t.dest, destService, a.destPort);
  else
    endpointf(ends, "%s:%s(%d) -> %s:%s(%d)", t.source, sourceService, a.sourcePort, t.dest,
              destService, a.destPort);
  // UDP has no connection states, so only the TLS text follows the ends.
  if (f.protocol == kUdp) {
    endpointf(out, "%s %s", ends, tls);
    return;
  }
  char oneSide[16], otherSide[16];
  GetTcpStateName(a.stateOneSide, oneSide);
  GetTcpStateName(a.stateOtherSide, otherSide);
  endpointf(out, "%s %d %s:%s %s", ends, a.tcpNumber, oneSide, otherSide, tls);
}

void endpointText(char* out, const FWFlowFields& f) {
  // Tested before the protocol, which has no meaning for a layer 2 record.
  if (isLayer2(f.recordType)) {
    const uint8_t* s = f.sourceMac;
    const uint8_t* d = f.destMac;
    std::snprintf(out, kEndpointSize, "%02x:%02x:%02x:%02x:%02x:%02x %02x:%02x:%02x:%02x:%02x:%02x",
                  s[0], s[1], s[2], s[3], s[4], s[5], d[0], d[1], d[2], d[3], d[4], d[5]);
    return;
  }
  // For most cases the protocol alone fixes the family: ICMP uses the IPv4 addresses, ICMPv6 and
  // protocol 41 the IPv6 ones. TCP and UDP run over both, so only they ask the record for its
  // family.
  switch (f.protocol) {
    case kIcmp:
      return icmpEndpoint(out, f.ipv4, AF_INET);
    case kIcmpV6:
      return icmpEndpoint(out, f.ipv6, AF_INET6);
    case 0:
      return plainEndpoint(out, f.ipv4, AF_INET, "");
    case kIPv6InIPv4:
      return plainEndpoint(out, f.ipv6, AF_INET6, "");
    case kTcp:
    case kUdp:
      // The result points at one of the record's two address sets, or is null for an unknown
      // family. Comparing it with the IPv4 set tells which family to format.
      if (const FWFlowAddresses* a = f.byFamily())
        return portEndpoint(out, f, *a, a == &f.ipv4 ? AF_INET : AF_INET6);
      endpointf(out, "Unknown Address family %d\n", f.family);
      return;
    default:
      endpointf(out, "Other(%llx)", static_cast<unsigned long long>(f.areaWord));
  }
}

std::string localTime(uint32_t seconds) {
  const time_t t = seconds;
  tm when{};
  char text[50] = "";
  // When strftime returns 0 the buffer's contents are unspecified, so each failure is turned into
  // an empty string.
  if (localtime_r(&t, &when) == nullptr ||
      strftime(text, sizeof text, "%a, %d %b %Y %T %z", &when) == 0)
    text[0] = '\0';
  return text;
}

}  // namespace

void PrintFlowLine(const FWFlowRecord_t& record, bool withTimes) {
  const FWFlowFields f = QrelFirewall::decodeFlowRecord(record);
  char endpoint[kEndpointSize];
  endpointText(endpoint, f);
  // The helpers' temporary strings live until this whole call ends, so their c_str pointers stay
  // valid while it prints.
  std::printf("%llx %s %s %04x %s %u %s %s %s %lld %lld %lld %lld",
              static_cast<unsigned long long>(f.flowId), kindName(f.recordType),
              protocolName(f).c_str(), f.etherType, directionName(f.direction), f.ruleId,
              pairText(f).c_str(), flagsText(f), endpoint, static_cast<long long>(f.bytesIn),
              static_cast<long long>(f.bytesOut), static_cast<long long>(f.packetsIn),
              static_cast<long long>(f.packetsOut));
  // The times join the same line, which is why the newline comes last.
  if (withTimes)
    std::printf(" Start: %s, End: %s", localTime(f.startTime).c_str(),
                localTime(f.endTime).c_str());
  std::printf("\n");
}

}  // namespace Qrelioctl
