/*
 * Holds the choice of an IO channel and turns it into text or into an open library handle. The
 * constructors fix mIOType and fill only the fields that go with it; toString() and
 * loadIOChannel() then switch on that type to pick those fields. No port is passed to the base
 * class.
 */
#include "kernel/QrelFWCmdConfig.h"

#include <arpa/inet.h>

#include <vector>

#include "kernel/QrelFWLibOpen.h"

namespace QrelFirewall {

namespace {

std::string dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = "";
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

CQrelFWCmdConfig::CQrelFWCmdConfig(bool tcp, uint32_t address, uint16_t port, const char* saveTo)
    : CQrelFWCmd(nullptr),
      mIOType(tcp ? FW_IO_TCP_SOCKET : FW_IO_VM_SOCKET),
      mAddress(address),
      mPortNumber(port),
      mSaveTo(saveTo ? saveTo : "") {}

CQrelFWCmdConfig::CQrelFWCmdConfig(bool isDevice, const char* path, const char* saveTo)
    : CQrelFWCmd(nullptr),
      mIOType(isDevice ? FW_IO_DEVICE : FW_IO_FILE),
      mAddress(0),
      mPortNumber(0),
      mSaveTo(saveTo ? saveTo : "") {
  (isDevice ? mDeviceName : mFileName) = path ? path : "";
}

std::string CQrelFWCmdConfig::toString() const {
  std::string out = "config ";
  switch (mIOType) {
    case FW_IO_DEVICE:
      out += "device " + mDeviceName;
      break;
    case FW_IO_TCP_SOCKET:
      out += "socket " + dotted(mAddress) + ":" + std::to_string(mPortNumber);
      break;
    case FW_IO_VM_SOCKET:
      out += "hoke " + dotted(mAddress) + ":" + std::to_string(mPortNumber);
      break;
    default:
      out += "file " + mFileName;
      break;
  }
  if (!mSaveTo.empty()) out += " " + mSaveTo;
  return out;
}

FWStatus_t CQrelFWCmdConfig::loadIOChannel(FWLibHandle_t* out) const {
  if (out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // These strings must outlive the OpenLibrary() call, because options holds bare pointers into
  // them.
  const std::string address = dotted(mAddress);
  const std::string port = std::to_string(mPortNumber);
  std::vector<const char*> options;
  switch (mIOType) {
    case FW_IO_DEVICE:
      options = {"FWIODeviceName", mDeviceName.c_str()};
      break;
    case FW_IO_FILE:
      options = {"FWIOFileName", mFileName.c_str()};
      break;
    case FW_IO_TCP_SOCKET:
    case FW_IO_VM_SOCKET:
      options = {"FWIOAddress", address.c_str(), "FWIOPort", port.c_str()};
      break;
    default:
      return FW_STATUS_INVALID_ARGUMENT;
  }
  static const char kToken[] = "config";
  // The count covers keys and values alike: 2 for a device or file, 4 for a socket.
  return OpenLibrary(kToken, mIOType, static_cast<uint32_t>(options.size()), options.data(), out);
}

}  // namespace QrelFirewall
