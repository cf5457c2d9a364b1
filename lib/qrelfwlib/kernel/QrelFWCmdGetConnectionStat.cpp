/*
 * Requests one page of a port's connection records and prints a line for each. The constructor
 * bounds the count, getMsgSize turns it into a body size, writeBody fills in the request, and
 * parseReply hands each returned record to printRecord. m_count ties these steps together: it
 * sizes the body, goes out in the request and limits how many records are read back. Byte orders
 * are mixed, with counts and counters little-endian but the start, ids, ethertypes and ports
 * big-endian.
 */
#include "kernel/QrelFWCmdGetConnectionStat.h"

#include <arpa/inet.h>

#include <cstdio>

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "qrelfw/FWConnections.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Fields of FWConnectionStat_t that the printer reads.
constexpr size_t kIdOffset = 0;
constexpr size_t kProtocolOffset = 86;
constexpr size_t kFamilyOffset = 87;
constexpr size_t kEthertypeOffset = 88;
// Both families share the source offset, and the destination follows the source directly: 142 + 4
// = 146 for IPv4, 142 + 16 = 158 for IPv6.
constexpr size_t kSourceOffset = 142;
constexpr size_t kIPv4DestinationOffset = 146;
constexpr size_t kIPv6DestinationOffset = 158;
constexpr size_t kSourcePortOffset = 178;
constexpr size_t kDestinationPortOffset = 180;
// In print order, not record order: the first two columns come from 118 and 126, the last two from
// 102 and 110.
constexpr size_t kCounterOffsets[] = {118, 126, 102, 110};

// INET6_ADDRSTRLEN is large enough for IPv4 text too. A failed conversion gives an empty string,
// never a null pointer.
std::string addressText(int family, const uint8_t* address) {
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(family, address, text, sizeof text) ? text : "";
}

// The text is padded to 16 digits, so a start of 0x1f reads 0x000000000000001f; with its NUL it
// takes 19 of the 32 bytes.
std::string startText(uint64_t start) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(start));
  return text;
}

void printRecord(CQrelFWCmdReplyPrinter& printer, const uint8_t* record, uint32_t index) {
  const unsigned family = record[kFamilyOffset];
  std::string source, destination;
  // The record holds a number, not this host's constant: 2 is AF_INET, while IPv6 is 10 on Linux
  // and 28 on FreeBSD. Both IPv6 values are mapped to the local AF_INET6, which is what inet_ntop
  // needs.
  if (family == 2) {
    source = addressText(AF_INET, record + kSourceOffset);
    destination = addressText(AF_INET, record + kIPv4DestinationOffset);
  } else if (family == 10 || family == 28) {
    source = addressText(AF_INET6, record + kSourceOffset);
    destination = addressText(AF_INET6, record + kIPv6DestinationOffset);
  } else {
    // The record is still printed after this warning, with both addresses empty.
    Log(LOG_WARNING, "[WARN] unknown address family for %d flow record: %d\n\n",
        static_cast<int>(index), static_cast<int>(family));
  }
  const unsigned long long id = ByteOrder::BE::get64(record, kIdOffset);
  const unsigned ethertype = ByteOrder::BE::get16(record, kEthertypeOffset);
  unsigned long long c[4];
  for (size_t i = 0; i < 4; ++i) c[i] = ByteOrder::LE::get64(record, kCounterOffsets[i]);
  const int sport = ByteOrder::BE::get16(record, kSourcePortOffset);
  const int dport = ByteOrder::BE::get16(record, kDestinationPortOffset);
  const char* s = source.c_str();
  const char* d = destination.c_str();
  // These are IP protocol numbers: 6 TCP, 17 UDP, 1 ICMP, 58 ICMPv6. Only the TCP and UDP lines
  // show ports; any other protocol is printed by number in the default case.
  switch (const int protocol = record[kProtocolOffset]) {
    case 6:
      printer.print(
          "0x%016llx af %-2u ethertype 0x%04x proto tcp   %s:%d -> %s:%d %llx %llx %llx %llx\n", id,
          family, ethertype, s, sport, d, dport, c[0], c[1], c[2], c[3]);
      break;
    case 17:
      printer.print(
          "0x%016llx af %-2u ethertype 0x%04x proto udp   %s:%d -> %s:%d %llx %llx %llx %llx\n", id,
          family, ethertype, s, sport, d, dport, c[0], c[1], c[2], c[3]);
      break;
    case 1:
      printer.print("0x%016llx af %-2u ethertype 0x%04x proto icmp  %s -> %s %llx %llx %llx %llx\n",
                    id, family, ethertype, s, d, c[0], c[1], c[2], c[3]);
      break;
    case 58:
      printer.print("0x%016llx af %-2u ethertype 0x%04x proto icmp6 %s -> %s %llx %llx %llx %llx\n",
                    id, family, ethertype, s, d, c[0], c[1], c[2], c[3]);
      break;
    default:
      printer.print("0x%016llx af %-2u ethertype 0x%04x proto %-5d %s -> %s %llx %llx %llx %llx\n",
                    id, family, ethertype, protocol, s, d, c[0], c[1], c[2], c[3]);
      break;
  }
}

}  // namespace

CQrelFWCmdGetConnectionStat::CQrelFWCmdGetConnectionStat(const pyx_port_t* port, uint32_t,
                                                         uint32_t count, uint64_t start)
    : CQrelFWCmdOf(port), m_count(count), m_start(start) {
  // getMsgSize multiplies in 32 bits with no check of its own, so a count that is too large has to
  // be refused here, before the product can wrap to a small size.
  if (!CmdBody::fits(count, Body::kEntrySize, Body::kRecords))
    throw CIntegerOverflowException("number of connections", static_cast<int>(count));
  if (LogLevel(FW_LOG_CMD) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Get connection starting from %s\n", LogName(FW_LOG_CMD),
        startText(start).c_str());
}

uint32_t CQrelFWCmdGetConnectionStat::getMsgSize() const {
  return kBodySize + m_count * static_cast<uint32_t>(Body::kEntrySize);
}

std::string CQrelFWCmdGetConnectionStat::toString() const {
  std::string text = "describe connection stat " + portToString("of");
  // A start of 0 is left out of the text, so only later pages show where they begin.
  if (m_start != 0) text += " from " + startText(m_start);
  return text;
}

bool CQrelFWCmdGetConnectionStat::writeBody(void* buf, uint32_t size, uint32_t* written,
                                            uint32_t) const {
  const uint32_t total = getMsgSize();
  // This comes before the field writes: when it returns false, nothing below may touch buf.
  if (!CmdBody::begin(buf, size, total, total, written)) return false;
  if (LogLevel(FW_LOG_CMD) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Fetching connection from %s\n", LogName(FW_LOG_CMD),
        startText(m_start).c_str());
  ByteOrder::LE::put32(buf, 0, 1);
  // The start goes out big-endian, unlike the count after it, so the two helpers are not
  // interchangeable.
  ByteOrder::BE::put64(buf, Body::kStart, m_start);
  ByteOrder::LE::put32(buf, Body::kCount, m_count);
  return true;
}

void CQrelFWCmdGetConnectionStat::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  // The reply has room for no more records than were asked for.
  const uint32_t n = CmdBody::returned(reply, Body::kReturned, m_count);
  if (g_qrelfw_pretty_printing)
    printer.debug("[DEBUG(%s)] connection count : %d\n\n", LogName(FW_LOG_CMD),
                  static_cast<int>(n));
  const uint8_t* records = static_cast<const uint8_t*>(reply) + Body::kRecords;
  // Records are packed back to back at 246 bytes each, so record 2 begins 492 bytes into the area.
  // printRecord reads fields by byte offset and needs no alignment.
  for (uint32_t i = 0; i < n; ++i) printRecord(printer, records + Body::kEntrySize * i, i);
}

}  // namespace QrelFirewall
