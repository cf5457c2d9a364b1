// The memory channel: copies each message into a caller's buffer, after the
// 100-byte port when one is given.  The message block itself is unchanged.
#pragma once

#include "kernel/QrelFWIOChannel.h"

namespace QrelFirewall {

class CQrelFWIOChannelMemory : public CQrelFWIOChannel {
 public:
  CQrelFWIOChannelMemory(void* buffer, uint32_t capacity) : mBuffer(buffer), mCapacity(capacity) {}

  FWStatus_t request(const pyx_port_t* port, void* message, uint32_t length,
                     uint32_t param) override;

 private:
  void* mBuffer;
  uint32_t mCapacity;
};

}  // namespace QrelFirewall
