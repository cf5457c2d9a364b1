// CQrelFWCmdConfig: the rule language's "config" clause.  It names the IO
// channel that the following commands go to (device, TCP socket, VM socket
// or file) and an optional path to save to; it is never sent itself.
#pragma once

#include <string>

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdConfig : public CQrelFWCmd {
 public:
  // TCP socket (tcp true) or VM socket to an IPv4 address in network order
  // (for a VM socket: the context id) and a port.
  CQrelFWCmdConfig(bool tcp, uint32_t address, uint16_t port, const char* saveTo);
  // Device (isDevice true) or file at `path`.
  CQrelFWCmdConfig(bool isDevice, const char* path, const char* saveTo);

  uint32_t getMsgSize() const override { return 0; }
  uint32_t getType() const override { return kFWCmdObjectTypeBase; }
  uint32_t getOpcode() const override { return 0; }
  std::string toString() const override;
  bool writeBody(void*, uint32_t, uint32_t*, uint32_t) const override { return false; }

  // Opens a library handle on the configured channel.
  FWStatus_t loadIOChannel(FWLibHandle_t* out) const;

  uint32_t ioType() const { return mIOType; }
  const std::string& saveTo() const { return mSaveTo; }

 protected:
  uint32_t mIOType;
  std::string mDeviceName;
  std::string mFileName;
  uint32_t mAddress;
  uint16_t mPortNumber;
  std::string mSaveTo;
};

}  // namespace QrelFirewall
