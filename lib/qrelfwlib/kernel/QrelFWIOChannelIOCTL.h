// The device channel: each message goes to the kernel module as device
// request 15 whose block (wire/LibraryMessageBlock.h) carries the port and
// the message's length and address.
#pragma once

#include <string>

#include "kernel/QrelFWIOChannel.h"

namespace QrelFirewall {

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
