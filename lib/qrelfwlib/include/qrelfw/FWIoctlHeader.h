// FWIoctlHeader_t: the 20-byte header of every numbered request on the
// firewall device.
//
//   0 u32 command   request number, the same as the device call's request code
//   4 i32 status    written by the kernel: 0 success, else failure
//   8 u32 length    bytes of the data block
//  12 u64 data      address of the data block in the caller's memory
//
// The kernel reads and writes the data block in place.
#pragma once

#include <cstdint>
#include <cstring>

#include "byteorder/ByteOrder.h"

struct FWIoctlHeader_t {
  static constexpr size_t kSize = 20;
  uint8_t raw[kSize];

  FWIoctlHeader_t() { std::memset(raw, 0, sizeof raw); }
  FWIoctlHeader_t(uint32_t command, uint32_t length, const void* data) : FWIoctlHeader_t() {
    ByteOrder::LE::put32(raw, 0, command);
    ByteOrder::LE::put32(raw, 8, length);
    ByteOrder::LE::putPtr(raw, 12, data);
  }

  uint32_t command() const { return ByteOrder::LE::get32(raw, 0); }
  int32_t status() const { return static_cast<int32_t>(ByteOrder::LE::get32(raw, 4)); }
  uint32_t length() const { return ByteOrder::LE::get32(raw, 8); }
  void* data() const { return ByteOrder::LE::getPtr(raw, 12); }
};

static_assert(sizeof(FWIoctlHeader_t) == FWIoctlHeader_t::kSize);
