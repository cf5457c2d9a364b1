// The 112-byte block of request 15, through which the library's messages
// reach the kernel module:
//
//   0   pyx_port_t  the port, all zero when none is given
//   100 u32         message length, headers included
//   104 u64         message address
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall {

struct FWIoctlMsg_t {
  static constexpr size_t kSize = 112;
  static constexpr size_t kPort = 0;
  static constexpr size_t kLength = 100;
  static constexpr size_t kAddress = 104;
  uint8_t raw[kSize];
};
static_assert(sizeof(FWIoctlMsg_t) == FWIoctlMsg_t::kSize);

}  // namespace QrelFirewall
