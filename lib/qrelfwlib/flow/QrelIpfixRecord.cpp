/*
 * Turns one raw kernel flow record into host-order fields for IPFIX export. Both constructors pass
 * the bytes to build(), which decodes them, picks addresses and ports by protocol and maps the
 * record type to a firewall event; the vNIC uuid is then filled in from text or from ready bytes.
 * isActive() and isFinal() read nothing but that event, so they depend on build() having run.
 */
#include "flow/QrelIpfixRecord.h"

#include <netinet/in.h>

#include <cstring>
#include <ctime>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFlowRecord.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace F = FlowRecord;
namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;

namespace {

void copyIPv4(IpfixRecordFields& f, const uint8_t* r) {
  std::memcpy(f.sourceIPv4, r + F::kIPv4Area.source, 4);
  std::memcpy(f.destIPv4, r + F::kIPv4Area.dest, 4);
}

void copyIPv6(IpfixRecordFields& f, const uint8_t* r) {
  std::memcpy(f.sourceIPv6, r + F::kIPv4Area.source, 16);
  std::memcpy(f.destIPv6, r + F::kIPv6Area.dest, 16);
}

// The update flag matters for active records alone: with it set an active record gives 5, without
// it 1, while an inactive one gives 2 either way. An unlisted type becomes 0, which is neither
// active nor final.
uint8_t firewallEvent(uint8_t recordType, bool update) {
  switch (recordType) {
    case F::kActive:
      return update ? kIpfixEventUpdated : kIpfixEventCreated;
    case F::kInactive:
      return kIpfixEventDeleted;
    case F::kRejected:
      return kIpfixEventDenied;
    default:
      return kIpfixEventIgnored;
  }
}

}  // namespace

// The canonical form is tried first and the second parser runs only if that fails. Null text
// throws too, reported as an empty string.
void CQrelIpfixRecord::parseVnicUuid(const char* vnicText, uint8_t uuid[16]) {
  if (vnicText && (string2canonicaluuid(uuid, vnicText) || string2uuid(uuid, vnicText))) return;
  throw CInvalidAddressException(vnicText ? vnicText : "");
}

CQrelIpfixRecord::CQrelIpfixRecord(const FWFlowRecord_t* record, const char* vnicText,
                                   uint64_t packetDelta, uint64_t octetDelta, bool update) {
  build(reinterpret_cast<const uint8_t*>(record), packetDelta, octetDelta, update);
  parseVnicUuid(vnicText, mFields.vnicUuid);
}

CQrelIpfixRecord::CQrelIpfixRecord(const uint8_t* record, const uint8_t vnicUuid[16],
                                   uint64_t packetDelta, uint64_t octetDelta, bool update) {
  build(record, packetDelta, octetDelta, update);
  // The size comes from the member, since the array parameter is really a pointer and its sizeof
  // would be the pointer's size.
  std::memcpy(mFields.vnicUuid, vnicUuid, sizeof mFields.vnicUuid);
}

void CQrelIpfixRecord::build(const uint8_t* r, uint64_t packetDelta, uint64_t octetDelta,
                             bool update) {
  IpfixRecordFields& f = mFields;
  std::memcpy(f.sourceMac, r + F::kSourceMac, sizeof f.sourceMac);
  std::memcpy(f.destMac, r + F::kDestMac, sizeof f.destMac);
  f.protocol = LE::get8(r, F::kProtocol);
  f.etherType = BE::get16(r, F::kEtherType);
  f.startTime = LE::get32(r, F::kStartTime);
  f.endTime = LE::get32(r, F::kEndTime);
  // The deltas are the caller's and are stored as given; nothing here checks them against the
  // counters read below.
  f.octetDelta = octetDelta;
  f.packetDelta = packetDelta;
  f.bytesIn = LE::get64(r, F::kBytesIn);
  f.packetsIn = LE::get64(r, F::kPacketsIn);

  // Fields that a case does not set keep the zeros of their initialisers, so an unlisted protocol,
  // or TCP or UDP with an unknown family, leaves addresses and ports at zero.
  switch (f.protocol) {
    case 0:
      copyIPv4(f, r);
      break;
    case IPPROTO_IPV6:
      copyIPv6(f, r);
      break;
    case IPPROTO_TCP:
    case IPPROTO_UDP:
      if (r[F::kFamily] == F::kFamilyIPv4) {
        copyIPv4(f, r);
        f.sourcePort = BE::get16(r, F::kIPv4Area.sourcePort);
        f.destPort = BE::get16(r, F::kIPv4Area.destPort);
      } else if (r[F::kFamily] == F::kFamilyIPv6) {
        copyIPv6(f, r);
        f.sourcePort = BE::get16(r, F::kIPv6Area.sourcePort);
        f.destPort = BE::get16(r, F::kIPv6Area.destPort);
      }
      break;
    case IPPROTO_ICMP:
      copyIPv4(f, r);
      // ICMP has no ports: the two bytes of the source port slot hold type, then code, so 8 and 0
      // there mean an echo request.
      f.icmpType = r[F::kIPv4Area.sourcePort];
      f.icmpCode = r[F::kIPv4Area.sourcePort + 1];
      break;
    case IPPROTO_ICMPV6:
      copyIPv6(f, r);
      f.icmpType = r[F::kIPv6Area.sourcePort];
      f.icmpCode = r[F::kIPv6Area.sourcePort + 1];
      break;
    default:
      break;
  }

  uint8_t recordType = r[F::kRecordType];
  f.firewallEvent = firewallEvent(recordType, update);
  // Any direction value other than kDirectionIn is reported as 1.
  f.flowDirection = r[F::kDirection] == F::kDirectionIn ? 0 : 1;
  f.ruleId = LE::get32(r, F::kRuleId);
  f.exportedValue = LE::get32(r, F::kExportedValue);
  // A live flow has not ended: it is reported as lasting until now.
  if (recordType == F::kActive) f.endTime = static_cast<uint32_t>(std::time(nullptr));
}

bool CQrelIpfixRecord::isActive() const {
  return mFields.firewallEvent == kIpfixEventCreated || mFields.firewallEvent == kIpfixEventUpdated;
}

bool CQrelIpfixRecord::isFinal() const {
  return mFields.firewallEvent == kIpfixEventDeleted || mFields.firewallEvent == kIpfixEventDenied;
}

}  // namespace QrelFirewall
