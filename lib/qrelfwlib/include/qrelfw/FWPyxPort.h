// pyx_port_t: the 100-byte switch-port record that names the vNIC or
// distributed-switch port a kernel request is about.
//
//   0  char[64] port id, NUL-padded (for a vNIC the VM UUID in spaced form)
//  64  char[32] agent name, NUL-padded
//  96  u32      bits 0-23 port index, bits 24-27 port type, bits 28-31 kept as they are
//
// A record whose type is 0 means that no port is given.  The record is plain
// bytes so it can be copied whole into request blocks; the accessors read and
// write the little-endian fields at their offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "byteorder/ByteOrder.h"

struct pyx_port_t {
  static constexpr size_t kSize = 100;
  static constexpr size_t kIdOffset = 0;
  static constexpr size_t kIdWidth = 64;
  static constexpr size_t kAgentOffset = 64;
  static constexpr size_t kAgentWidth = 32;
  static constexpr size_t kIndexTypeOffset = 96;

  enum PortType : uint32_t { kNone = 0, kVnic = 1, kSwitchPort = 2 };
  // The port index keeps 24 bits: a switch port's number is at most this.
  static constexpr uint32_t kIndexMask = 0x00FFFFFFu;

  uint8_t raw[kSize];

  void clear() { std::memset(raw, 0, sizeof raw); }
  std::string id() const { return ByteOrder::LE::getText(raw, kIdOffset, kIdWidth); }
  void setId(std::string_view id, size_t maxChars = kIdWidth - 1) {
    ByteOrder::LE::putText(raw, kIdOffset, kIdWidth, id, maxChars);
  }
  std::string agent() const { return ByteOrder::LE::getText(raw, kAgentOffset, kAgentWidth); }
  void setAgent(std::string_view agent, size_t maxChars = kAgentWidth - 1) {
    ByteOrder::LE::putText(raw, kAgentOffset, kAgentWidth, agent, maxChars);
  }
  uint32_t indexTypeWord() const { return ByteOrder::LE::get32(raw, kIndexTypeOffset); }
  uint32_t index() const { return indexTypeWord() & kIndexMask; }
  void setIndex(uint32_t index) {
    ByteOrder::LE::put32(raw, kIndexTypeOffset,
                         (indexTypeWord() & ~kIndexMask) | (index & kIndexMask));
  }
  uint32_t type() const { return (indexTypeWord() >> 24) & 0xFu; }
  void setType(uint32_t type) {
    ByteOrder::LE::put32(raw, kIndexTypeOffset,
                         (indexTypeWord() & 0xF0FFFFFFu) | ((type & 0xFu) << 24));
  }
  bool isGiven() const { return type() != kNone; }
};

static_assert(sizeof(pyx_port_t) == pyx_port_t::kSize, "pyx_port_t must stay 100 bytes");
