// The device channel: each message goes to the kernel module as device
// request 15 whose 112-byte block (FWIoctlMsg_t) carries the port and the
// message's length and address:
//
//   0   pyx_port_t  the port, all zero when none is given
//   100 u32         message length, headers included
//   104 u64         message address
#pragma once

#include <string>

#include "kernel/QrelFWIOChannel.h"

namespace QrelFirewall {

struct FWIoctlMsg_t {
  static constexpr size_t kSize = 112;
  static constexpr size_t kPort = 0;
  static constexpr size_t kLength = 100;
  static constexpr size_t kAddress = 104;
  static constexpr uint32_t kRequest = 15;
  uint8_t raw[kSize];
};
static_assert(sizeof(FWIoctlMsg_t) == FWIoctlMsg_t::kSize);

class CQrelFWIOChannelIOCTL : public CQrelFWIOChannel {
 public:
  static const char* const ioctl_devname;

  CQrelFWIOChannelIOCTL();
  explicit CQrelFWIOChannelIOCTL(const char* device);
  ~CQrelFWIOChannelIOCTL() override;
  CQrelFWIOChannelIOCTL(const CQrelFWIOChannelIOCTL&) = delete;
  CQrelFWIOChannelIOCTL& operator=(const CQrelFWIOChannelIOCTL&) = delete;

  FWStatus_t request(const pyx_port_t* port, void* message, uint32_t length,
                     uint32_t param) override;

 private:
  std::string mDevice;
  int mFd;
};

}  // namespace QrelFirewall
