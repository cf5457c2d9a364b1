// One flow as an IPFIX data record, built from the kernel's flow record.
// Values are kept in host order; the packet writes them in network order.
#pragma once

#include <cstdint>

struct FWFlowRecord_t;

namespace QrelFirewall {

enum IpfixFirewallEvent : uint8_t {
  kIpfixEventIgnored = 0,
  kIpfixEventCreated = 1,
  kIpfixEventDeleted = 2,
  kIpfixEventDenied = 3,
  kIpfixEventUpdated = 5,
};

struct IpfixRecordFields {
  uint8_t sourceMac[6] = {};
  uint8_t destMac[6] = {};
  uint8_t sourceIPv4[4] = {};  // network order, as on the wire
  uint8_t destIPv4[4] = {};
  uint8_t sourceIPv6[16] = {};
  uint8_t destIPv6[16] = {};
  uint16_t sourcePort = 0;
  uint16_t destPort = 0;
  uint8_t protocol = 0;
  uint8_t icmpType = 0;
  uint8_t icmpCode = 0;
  uint16_t etherType = 0;
  uint32_t startTime = 0;
  uint32_t endTime = 0;
  uint64_t octetDelta = 0;
  uint64_t packetDelta = 0;
  uint8_t firewallEvent = 0;
  uint8_t flowDirection = 0;
  uint32_t ruleId = 0;
  uint8_t vnicUuid[16] = {};
  uint32_t exportedValue = 0;
  // The kernel's counters, from which the next report's deltas start.
  uint64_t bytesIn = 0;
  uint64_t packetsIn = 0;
};

class CQrelIpfixRecord {
 public:
  // Throws CInvalidAddressException when vnicText is no uuid (canonical or spaced).
  CQrelIpfixRecord(const FWFlowRecord_t* record, const char* vnicText, uint64_t packetDelta,
                   uint64_t octetDelta, bool update);
  // The same with the vNIC's uuid already parsed, for a batch of one vNIC.
  CQrelIpfixRecord(const uint8_t* record, const uint8_t vnicUuid[16], uint64_t packetDelta,
                   uint64_t octetDelta, bool update);
  virtual ~CQrelIpfixRecord() = default;

  bool isActive() const;
  bool isFinal() const;
  const IpfixRecordFields& fields() const { return mFields; }

  // The uuid of a vNIC text, canonical or spaced; throws CInvalidAddressException.
  static void parseVnicUuid(const char* vnicText, uint8_t uuid[16]);

 private:
  void build(const uint8_t* record, uint64_t packetDelta, uint64_t octetDelta, bool update);

  IpfixRecordFields mFields;
};

}  // namespace QrelFirewall
