/*
 * Converts connection endpoints from text or address objects into kernel connection records. Text
 * is first read into address and port pairs, which LangConnectionFromPairs joins; address objects
 * come with separate port numbers and are checked and unpacked here. Both ways end in record(),
 * which alone knows the byte layout. Bad input leaves through the sink as an exception, and a
 * finished record belongs to the caller.
 */
#include "lang/LangConnection.h"

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>

#include "byteorder/ByteOrder.h"
#include "lang/LangRuleBuilder.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

namespace {

// Offsets into the raw record. The address fields start 16 bytes apart, though an IPv4 address
// fills just the first four bytes of its field.
constexpr size_t kSrcOffset = 0;
constexpr size_t kDstOffset = 16;
constexpr size_t kSrcPortOffset = 32;
constexpr size_t kDstPortOffset = 34;

in_addr allOnes() {
  in_addr address;
  std::memset(&address, 0xFF, sizeof address);
  return address;
}

LangIPPort portOf(const LangErrorSink& sink, in_addr address, const char* portText) {
  int port = 0;
  if (!string2port(portText, &port))
    sink.failf<64>(FW_STATUS_INVALID_L4_PORT, "port number (%s) is invalid", portText);
  return LangIPPort{address, static_cast<uint16_t>(port)};
}

in_addr ipv4Of(const LangErrorSink& sink, const CQrelFWAddress* address) {
  // Tested first because "any" is not an IPv4 object and would be refused below. IPv4 CIDRs and
  // ranges are refused too: the cast further down holds for a single address only.
  if (address->getType() == FW_OBJ_ADDRESS_ANY) return allOnes();
  if (!address->isIPv4() || address->getType() != FW_OBJ_ADDRESS_IPV4)
    sink.fail(FW_STATUS_INVALID_ADDRESS_FAMILY, "invalid address family");
  in_addr value{};
  static_cast<const CQrelFWAddressIPv4*>(address)->getAddress(&value);
  return value;
}

FWConnection_t* record(in_addr src, uint16_t srcPort, in_addr dst, uint16_t dstPort) {
  auto* connection = new FWConnection_t();
  std::memcpy(connection->raw + kSrcOffset, &src, sizeof src);
  std::memcpy(connection->raw + kDstOffset, &dst, sizeof dst);
  // Ports are written high byte first whatever the host's order: 443 (0x01BB) becomes the bytes 01
  // BB. The addresses are copied as they are, being in network order in an in_addr.
  ByteOrder::BE::put16(connection->raw, kSrcPortOffset, srcPort);
  ByteOrder::BE::put16(connection->raw, kDstPortOffset, dstPort);
  return connection;
}

}  // namespace

LangIPPort LangIPv4Port(const LangErrorSink& sink, const char* text) {
  in_addr address{};
  uint16_t port = 0;
  if (string2ipv4port(text, &address, &port)) return LangIPPort{address, port};
  std::string host(text);
  size_t colon = host.find(':');
  std::string portText = host.substr(colon + 1);
  host.resize(colon);
  if (inet_pton(AF_INET, host.c_str(), &address) != 1)
    sink.failf<64>(FW_STATUS_INVALID_NETWORK_ADDRESS, "invalid ip address - %s", host.c_str());
  return portOf(sink, address, portText.c_str());
}

LangIPPort LangAnyPort(const LangErrorSink& sink, const char* text) {
  // Skips the four characters of "any:", so "any:80" leaves "80".
  return portOf(sink, allOnes(), text + 4);
}

FWConnection_t* LangConnectionFromAddresses(const LangErrorSink& sink, CQrelFWAddress* src,
                                            int64_t srcPort, CQrelFWAddress* dst, int64_t dstPort) {
  std::unique_ptr<CQrelFWAddress> source(src), destination(dst);
  // Both ports are checked while still 64 bits wide, before the casts below narrow them.
  LangCheckPort(sink, srcPort);
  LangCheckPort(sink, dstPort);
  in_addr from = ipv4Of(sink, source.get());
  in_addr to = ipv4Of(sink, destination.get());
  return record(from, static_cast<uint16_t>(srcPort), to, static_cast<uint16_t>(dstPort));
}

FWConnection_t* LangConnectionFromPairs(const LangIPPort& src, const LangIPPort& dst) {
  return record(src.address, src.port, dst.address, dst.port);
}

}  // namespace QrelFirewall
