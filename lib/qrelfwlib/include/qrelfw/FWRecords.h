// Fixed-size records of the firewall object model as they cross the kernel
// boundary and the library interface.
//
// Each record is a plain byte image; the model reads and writes its fields at
// their offsets (little-endian counts, addresses and TCP/UDP ports in network
// byte order), so the layout never depends on the compiler's packing.
//
//   FWAddress_t      40 bytes (qrelfw/FWAddress.h)
//   FWRuleAction_t   68 bytes: 64-byte target area, dynamic app, action id, flags
//   FWRule_t        330 bytes: id, position, addresses, port areas, action, flags,
//                              protocol, connection area, tag
//   FWConnection_t   40 bytes: source and destination address (16 bytes each, IPv4
//                              in the first 4), source and destination port, 4 more
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWAddress.h"

struct FWRuleAction_t {
  static constexpr size_t kSize = 68;
  // The target area: a jumpto name, or a NAT address with its port range,
  // port flags and persistence.
  static constexpr size_t kTargetSize = 64;
  static constexpr size_t kNatPortOffset = 40;
  static constexpr size_t kNatPortEndOffset = 42;
  static constexpr size_t kNatPortFlagsOffset = 44;
  static constexpr size_t kNatPersistOffset = 46;
  static constexpr size_t kDynappOffset = 64;
  static constexpr size_t kIdOffset = 66;
  static constexpr size_t kFlagsOffset = 67;
  uint8_t raw[kSize];
};

struct FWRule_t {
  static constexpr size_t kSize = 330;
  // Field offsets; the action area (68 bytes) holds the FWRuleAction_t image.
  static constexpr size_t kIdOffset = 0;
  static constexpr size_t kPositionOffset = 4;
  static constexpr size_t kSourceOffset = 12;
  static constexpr size_t kDestinationOffset = 52;
  static constexpr size_t kSourcePortsOffset = 92;
  static constexpr size_t kDestinationPortsOffset = 130;
  static constexpr size_t kActionOffset = 168;
  static constexpr size_t kDynappOffset = kActionOffset + FWRuleAction_t::kDynappOffset;
  static constexpr size_t kActionIdOffset = kActionOffset + FWRuleAction_t::kIdOffset;
  static constexpr size_t kActionFlagsOffset = kActionOffset + FWRuleAction_t::kFlagsOffset;
  static constexpr size_t kMatchFlagsOffset = 236;
  static constexpr size_t kFamilyOffset = 237;
  static constexpr size_t kMarksOffset = 239;
  static constexpr size_t kProtocolOffset = 240;
  static constexpr size_t kConnectionOffset = 242;
  // A NAT target's address-set name: the payload of the address that opens
  // the target area.
  static constexpr size_t kNatAddressSetIdOffset = kActionOffset + 4;
  // An ICMP-type spec in the connection area: its header, its flags (bit 0
  // type, bit 1 code), type and code.
  static constexpr size_t kIcmpHeaderOffset = kConnectionOffset + 4;
  static constexpr size_t kIcmpFlagsOffset = kConnectionOffset + 6;
  static constexpr size_t kIcmpTypeOffset = kConnectionOffset + 10;
  static constexpr size_t kIcmpCodeOffset = kConnectionOffset + 11;
  static constexpr size_t kTagOffset = 298;
  static constexpr size_t kTagSize = 32;
  // Match flags at kMatchFlagsOffset; bits 6-7 are the direction.
  static constexpr uint8_t kHasSource = 0x01;
  static constexpr uint8_t kHasDestination = 0x02;
  static constexpr uint8_t kProtocolDefined = 0x04;
  static constexpr uint8_t kProtocolNegated = 0x08;
  static constexpr uint8_t kLayer3 = 0x10;
  static constexpr uint8_t kFamilyDerived = 0x20;
  static constexpr uint8_t kInternal = 0x80;
  static constexpr unsigned kDirectionShift = 6;
  // Marks at kMarksOffset: a ruleset's default rule.
  static constexpr uint8_t kDefaultRuleMark = 0x40;

  uint8_t raw[kSize];

  uint32_t id() const { return ByteOrder::LE::get32(raw, kIdOffset); }
  void setId(uint32_t id) { ByteOrder::LE::put32(raw, kIdOffset, id); }
  uint32_t position() const { return ByteOrder::LE::get32(raw, kPositionOffset); }
  void setPosition(uint32_t position) { ByteOrder::LE::put32(raw, kPositionOffset, position); }

  // The match flags (kHasSource ...) with the direction in bits 6-7.
  uint8_t matchFlags() const { return raw[kMatchFlagsOffset]; }
  void setMatchFlags(uint8_t flags) { raw[kMatchFlagsOffset] = flags; }
  void addMatchFlags(uint8_t bits) { raw[kMatchFlagsOffset] |= bits; }
  bool hasMatchFlag(uint8_t bit) const { return (raw[kMatchFlagsOffset] & bit) != 0; }
  uint8_t family() const { return raw[kFamilyOffset]; }
  void setFamily(uint8_t family) { raw[kFamilyOffset] = family; }
  uint8_t marks() const { return raw[kMarksOffset]; }
  void setMarks(uint8_t marks) { raw[kMarksOffset] = marks; }
  void addMarks(uint8_t bits) { raw[kMarksOffset] |= bits; }

  // One field: a layer 3 rule's protocol number (little-endian), or a layer
  // 2 rule's ethertype (big-endian).
  uint16_t protocol() const { return ByteOrder::LE::get16(raw, kProtocolOffset); }
  void setProtocol(uint16_t number) { ByteOrder::LE::put16(raw, kProtocolOffset, number); }
  uint16_t ethertype() const { return ByteOrder::BE::get16(raw, kProtocolOffset); }
  void setEthertype(uint16_t type) { ByteOrder::BE::put16(raw, kProtocolOffset, type); }

  // The areas that hold other records' images: the two FWAddress_t sides,
  // the two port specs, the connection specs and the FWRuleAction_t.
  uint8_t* source() { return raw + kSourceOffset; }
  const uint8_t* source() const { return raw + kSourceOffset; }
  uint8_t* destination() { return raw + kDestinationOffset; }
  const uint8_t* destination() const { return raw + kDestinationOffset; }
  uint8_t* sourcePorts() { return raw + kSourcePortsOffset; }
  const uint8_t* sourcePorts() const { return raw + kSourcePortsOffset; }
  uint8_t* destinationPorts() { return raw + kDestinationPortsOffset; }
  const uint8_t* destinationPorts() const { return raw + kDestinationPortsOffset; }
  uint8_t* connection() { return raw + kConnectionOffset; }
  const uint8_t* connection() const { return raw + kConnectionOffset; }
  uint8_t* action() { return raw + kActionOffset; }
  const uint8_t* action() const { return raw + kActionOffset; }

  // Fields of the action area.
  uint8_t actionId() const { return raw[kActionIdOffset]; }
  void setActionId(uint8_t id) { raw[kActionIdOffset] = id; }
  uint8_t actionFlags() const { return raw[kActionFlagsOffset]; }
  void addActionFlags(uint8_t bits) { raw[kActionFlagsOffset] |= bits; }
  uint16_t dynapp() const { return ByteOrder::LE::get16(raw, kDynappOffset); }
  void setDynapp(uint16_t dynapp) { ByteOrder::LE::put16(raw, kDynappOffset, dynapp); }

  std::string tag() const { return ByteOrder::LE::getText(raw, kTagOffset, kTagSize); }
  // At most kTagSize - 1 characters are kept.
  void setTag(std::string_view tag) { ByteOrder::LE::putText(raw, kTagOffset, kTagSize, tag); }
};

struct FWConnection_t {
  static constexpr size_t kSize = 40;
  uint8_t raw[kSize];
};

// NUL-padded names, passed by value and copied whole.
struct FWAddrSetID_t {
  static constexpr size_t kSize = 36;
  char id[kSize];
};

struct FWRuleSetID_t {
  static constexpr size_t kSize = 64;
  char id[kSize];
};

// A MAC address in wire order.
struct fw_ether_t {
  uint8_t octet[6];
};

// Member kind of an address set.
typedef uint32_t FWAddrSetType_t;
enum : FWAddrSetType_t {
  FW_ADDRSET_TYPE_NONE = 0,
  FW_ADDRSET_TYPE_IP = 1,
  FW_ADDRSET_TYPE_MAC = 2
};

static_assert(sizeof(FWRuleAction_t) == 68);
static_assert(sizeof(FWRule_t) == 330);
static_assert(sizeof(FWConnection_t) == 40);
static_assert(sizeof(FWAddrSetID_t) == 36);
static_assert(sizeof(FWRuleSetID_t) == 64);
static_assert(sizeof(fw_ether_t) == 6);
