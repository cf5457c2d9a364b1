// The file channel: records every message (after its port, when one is
// given) in a file truncated when the channel was opened.  Nothing is read
// back, so every command sees a successful answer equal to its request.
// Held back, small messages are gathered and written together: the file's
// bytes are the same, in fewer system calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  void holdBack(bool on) override;

  // Held back, messages are gathered up to this many bytes; a message of
  // kDirectBytes or more is written from where it is.
  static constexpr size_t kGatherBytes = 64 * 1024;
  static constexpr size_t kDirectBytes = 16 * 1024;

 private:
  void writeAll(const void* data, size_t length);
  void writeGathered();

  std::string mPath;
  int mFd;
  bool mHoldBack = false;
  std::vector<uint8_t> mGathered;
};

}  // namespace QrelFirewall
