// Text as a user or a configuration file might give it, through every parser
// of the library and the front end: a parser answers or refuses, and what it
// accepted prints within its buffer and reads back from its record as the same
// text.  The first byte picks the parser family; the rest is the text.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FilterLookup.h"
#include "FuzzQuiet.h"
#include "NumberOption.h"
#include "TransportSpec.h"
#include "byteorder/ByteOrder.h"
#include "model/AddressText.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWAddressRecordText.h"
#include "model/QrelFWProtocolSpec.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWRecords.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFlowExclusion.h"
#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilNumbers.h"
#include "support/QrelFWUtilTimeout.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

namespace {

// A printer must terminate its text inside the buffer, whatever it answers.
void checkTerminated(const char* buffer, size_t size) {
  if (std::memchr(buffer, 0, size) == nullptr) __builtin_trap();
}

// A spec's header and payload as a rule area holds them; the bytes written.
uint32_t write(const CQrelFWProtocolSpec& spec, uint8_t* area, uint32_t size) {
  ByteOrder::LE::put16(area, 0, spec.recordHeader());
  uint32_t written = 0;
  if (!spec.toMessage(area + CQrelFWProtocolSpec::kHeaderSize,
                      size - CQrelFWProtocolSpec::kHeaderSize, &written))
    __builtin_trap();
  return CQrelFWProtocolSpec::kHeaderSize + written;
}

void numbers(const char* text, uint8_t variant) {
  int a = 0, b = 0;
  uint16_t lo = 0, hi = 0;
  static const int kBases[] = {0, 8, 10, 16};
  string2int(text, kBases[variant & 3], &a);
  string2port(text, &a);
  if (string2portrange(text, &a, &b) && a > b) __builtin_trap();
  if (string2strictportrange(text, &a, &b) && a >= b) __builtin_trap();
  string2netportrange(text, &lo, &hi);
  if (string2ipv4prefix(text, &a) && (a < 0 || a > 32)) __builtin_trap();
  if (string2ipv6prefix(text, &a) && (a < 0 || a > 128)) __builtin_trap();
  uint32_t timeouts[kFWTimeoutCount];
  string2timeouts(text, timeouts, 1 + variant % kFWTimeoutCount);
  timeoutname2index(text);
  uint16_t ethertypes[4];
  uint8_t protocols[8];
  int count = 0;
  if (string2ethertypes(text, ethertypes, 4, &count) && count > 4) __builtin_trap();
  if (string2protocols(text, protocols, 8, &count) && count > 8) __builtin_trap();
  uint32_t component = 0;
  string2logcomponent(text, &component);
}

void addresses(const char* text) {
  uint8_t raw[16];
  string2inetaddr(AF_INET, text, raw);
  string2inetaddr(AF_INET6, text, raw);
  in_addr a4{}, b4{};
  in6_addr a6{}, b6{};
  int isRange = 0;
  string2ipv4net(text, &a4, &b4, &isRange);
  string2ipv6net(text, &a6, &b6, &isRange);
  uint16_t port = 0;
  string2ipv4port(text, &a4, &port);
  uint8_t mac[6], mask[6], wholeMac[6], wholeMask[6];
  const bool plainMac = string2macmask(text, mac, mask);
  // What the whole reader takes, the plain one reads the same.
  if (string2macmaskwhole(text, wholeMac, wholeMask) &&
      (!plainMac || std::memcmp(mac, wholeMac, 6) != 0 || std::memcmp(mask, wholeMask, 6) != 0))
    __builtin_trap();
  FWAddress_t record{};
  char printed[64];
  if (string2ip(text, &record)) {
    ip2string(&record, printed, sizeof printed);
    checkTerminated(printed, sizeof printed);
  }
  string2mac(text, &record);
  std::string head, tail;
  AddressText::split(text, '-', &head, &tail);
}

void uuids(const char* text) {
  uint8_t uuid[16];
  int index = 0, hasIndex = 0;
  char printed[80];
  if (string2uuid(uuid, text)) {
    uuid2string(uuid, printed, sizeof printed);
    checkTerminated(printed, sizeof printed);
    uuid2canonicalstring(uuid, printed, sizeof printed);
    checkTerminated(printed, sizeof printed);
  }
  string2canonicaluuid(uuid, text);
  if (string2vnicid(uuid, &index, text)) {
    vnicid2string(uuid, index, printed, sizeof printed);
    checkTerminated(printed, sizeof printed);
  }
  const bool plain = string2vnicorvm(text, uuid, &index, &hasIndex);
  // What the whole reader takes, the plain one reads the same, and the uuid
  // it printed reads back whole.
  uint8_t whole[16];
  int wholeIndex = 0, wholeHasIndex = 0;
  if (string2vnicorvmwhole(text, whole, &wholeIndex, &wholeHasIndex)) {
    if (!plain || std::memcmp(uuid, whole, 16) != 0 || index != wholeIndex ||
        hasIndex != wholeHasIndex)
      __builtin_trap();
    if (!uuid2string(whole, printed, sizeof printed) || !string2uuidwhole(uuid, printed) ||
        std::memcmp(uuid, whole, 16) != 0)
      __builtin_trap();
  }
  // What the switch-port reader takes, the plain vNIC reader reads as the
  // same uuid, and what the printer writes of that port reads back the same.
  uint32_t number = 0, numberBack = 0;
  if (string2pyxportwhole(whole, &number, text)) {
    if (!string2vnicid(uuid, &index, text) || std::memcmp(uuid, whole, 16) != 0 ||
        number > pyx_port_t::kIndexMask)
      __builtin_trap();
    pyx_port_t port;
    port.clear();
    if (!uuid2string(whole, printed, sizeof printed)) __builtin_trap();
    port.setId(printed);
    port.setIndex(number);
    if (!pyxport2string(&port, printed, sizeof printed)) __builtin_trap();
    const std::string unquoted(printed + 1, std::strlen(printed) - 2);
    if (!string2pyxportwhole(uuid, &numberBack, unquoted.c_str()) ||
        std::memcmp(uuid, whole, 16) != 0 || numberBack != number)
      __builtin_trap();
  }
  uuidstring2vnicidstring(text, index, printed, sizeof printed);
  char setId[36];
  if (containerid2addrsetid(text, setId)) checkTerminated(setId, sizeof setId);
}

// An address set's member text: the record of what it builds reads back as
// an address that writes the same record (the record holds the network of a
// CIDR text, so the texts may differ).
void setMember(const char* text, uint8_t variant) {
  const FWAddrSetType_t kind = (variant & 1) ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP;
  std::unique_ptr<CQrelFWAddress> built(CQrelFWAddress::newFromString(kind, text));
  FWAddress_t first{}, second{};
  if (!built->toMessage(first.raw, sizeof first.raw, nullptr)) __builtin_trap();
  std::unique_ptr<CQrelFWAddress> read(CQrelFWAddress::newFromMsgBuf(&first));
  if (!read->toMessage(second.raw, sizeof second.raw, nullptr)) __builtin_trap();
  if (std::memcmp(first.raw, second.raw, sizeof first.raw) != 0) __builtin_trap();
}

// A port argument: the spec's header and payload read back as a spec that
// writes the same bytes and the same text.
void portSpec(const char* text, uint8_t variant) {
  const uint8_t direction = 1 + (variant & 1);
  std::unique_ptr<CQrelFWProtocolSpec> built(
      CQrelFWProtocolSpec::newL4PortSpecFromString(direction, text));
  uint8_t first[64] = {}, second[64] = {};
  const uint32_t length = write(*built, first, sizeof first);
  std::unique_ptr<CQrelFWProtocolSpec> read(
      CQrelFWProtocolSpec::newFromMsgBuf(first, static_cast<int>(length)));
  if (read == nullptr || write(*read, second, sizeof second) != length ||
      std::memcmp(first, second, length) != 0 || read->toString() != built->toString())
    __builtin_trap();
}

// The front end's own option texts.
void frontEnd(const char* text, uint8_t variant) {
  uint8_t instance[293] = {};
  Qrelioctl::ParseTransportSpec(text, instance);
  long long value = 0;
  Qrelioctl::ParseInteger(text, (variant & 1) ? 0 : 10, INT32_MIN, INT32_MAX, &value);
  int level = 0;
  Qrelioctl::AddVerboseLevel(text, &level);
  char agent[100];
  if (Qrelioctl::GetAgentFromFilter(text, std::strlen(text), agent) == 0)
    checkTerminated(agent, sizeof agent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  if (size < 1 || size > 4096) return 0;
  const uint8_t selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* t = text.c_str();
  try {
    switch (selector % 6) {
      case 0:
        numbers(t, selector / 6);
        break;
      case 1:
        addresses(t);
        break;
      case 2:
        uuids(t);
        break;
      case 3:
        setMember(t, selector / 6);
        break;
      case 4:
        portSpec(t, selector / 6);
        break;
      default:
        frontEnd(t, selector / 6);
        break;
    }
  } catch (const CQrelFWException&) {
    // A refusal, the library's way.
  }
  return 0;
}
