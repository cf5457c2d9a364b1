// FWCmdHeader_t: the 12-byte header of each command in a library message,
// right after the 20-byte message header and before the command's body.
//
//   0 u32 body length   bytes of body that follow
//   4 u16 opcode        command number 1 to 49
//   6 u16 reserved      not written here; 0 in a block from the message buffer
//   8 u32 status        0 in requests; the kernel writes its FWStatus_t here
//
// The kernel's answer is written over the body, of the request body's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall {

struct FWCmdHeader_t {
  static constexpr size_t kSize = 12;
  static constexpr size_t kBodyLength = 0;
  static constexpr size_t kOpcode = 4;
  static constexpr size_t kReserved = 6;
  static constexpr size_t kStatus = 8;
  uint8_t raw[kSize];
};
static_assert(sizeof(FWCmdHeader_t) == FWCmdHeader_t::kSize);

}  // namespace QrelFirewall
