// The file channel: records every message (after its port, when one is
// given) in a file truncated when the channel was opened.  Nothing is read
// back, so every command sees a successful answer equal to its request.
#pragma once

#include <string>

#include "kernel/QrelFWIOChannel.h"

namespace QrelFirewall {

class CQrelFWIOChannelFile : public CQrelFWIOChannel {
 public:
  explicit CQrelFWIOChannelFile(const char* path);
  ~CQrelFWIOChannelFile() override;
  CQrelFWIOChannelFile(const CQrelFWIOChannelFile&) = delete;
  CQrelFWIOChannelFile& operator=(const CQrelFWIOChannelFile&) = delete;

  FWStatus_t request(const pyx_port_t* port, void* message, uint32_t length,
                     uint32_t param) override;

 private:
  void writeAll(const void* data, size_t length);

  std::string mPath;
  int mFd;
};

}  // namespace QrelFirewall
