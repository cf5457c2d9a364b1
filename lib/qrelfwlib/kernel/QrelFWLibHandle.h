// fwlibhandle_: the object behind FWLibHandle_t.  It ties one message buffer
// to one IO channel (null until one is attached) and owns both; commands
// reach the kernel only through it.
#pragma once

#include <cstdint>

#include "kernel/QrelFWIOChannel.h"
#include "kernel/QrelFWMsgBuf.h"
#include "qrelfw/FWLib.h"

namespace QrelFirewall {

class fwlibhandle_ {
 public:
  // A fresh handle: a simple message buffer, no channel, parameter 0.
  static fwlibhandle_* newHandle();
  ~fwlibhandle_();
  fwlibhandle_(const fwlibhandle_&) = delete;
  fwlibhandle_& operator=(const fwlibhandle_&) = delete;

  // Attaches the channel, deleting one already attached.
  FWStatus_t setIOChannel(CQrelFWIOChannel* channel);
  // 1 without a message buffer, 8 when no block could be had.
  FWStatus_t getBuffer(void** body, uint32_t size);
  // Sends the message around `body` through the channel; param 0 means the
  // handle's default.
  FWStatus_t send(void* body, uint32_t size, const pyx_port_t* port, uint32_t param);
  FWStatus_t releaseBuffer(void* body);
  // Lets the channel keep messages back, or sends what it kept (throws
  // as a request would).
  void holdBack(bool on) {
    if (mIOChannel != nullptr) mIOChannel->holdBack(on);
  }

  CQrelFWMsgBuf* mMsgBuf = nullptr;
  CQrelFWIOChannel* mIOChannel = nullptr;
  uint32_t mParam = 0;

 private:
  fwlibhandle_() = default;
};

}  // namespace QrelFirewall
