// What the host received since the last load: one line per device request
// and hypervisor call, in order of arrival, with the answer given; and a copy
// of the last request or call of each number, for the control tool's
// `received`.
//
//   qrel 15 port "00 11 ... ff" index 1 type 1 length 112 block 112 buffers 44 -> status 0
//   portsift 3 block 44 -> result 0
//   hv 0x43e world 1002672 buffers 48 -> status 0x16 error 22
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "RequestLayouts.h"
#include "platform/Platform.h"

namespace Sim {

class Journal {
 public:
  // Beyond this many lines the oldest go; the listing says how many.
  static constexpr size_t kMaxLines = 100000;

  void clear();

  // A request as it arrived (layout null when the device does not know it),
  // then, once answered, its answer.  Returns the line's number for answered().
  size_t arrived(Platform::DeviceKind device, const Platform::DeviceCall& call,
                 const RequestLayout* layout);
  void answered(size_t line, const Platform::DeviceCall& call);

  // Only calls the host knows are kept for lastCall().
  size_t arrived(const Platform::HvCall& call, bool known);
  void answered(size_t line, const Platform::HvCall& call);

  // A connection to the VM-socket peer and the error it got (0: served):
  //   vsock connect context 16909060 port 5000 -> connected
  void vmSocketConnect(uint32_t contextId, uint32_t port, int error);

  // The whole journal, one line each, oldest first.
  std::string text() const;

  // One library command of request 15 as answered, under its port ("none"
  // without one, else "<id>.<index>"): opcode, the name it carries, status.
  void libraryCommand(const std::string& port, uint32_t opcode, const std::string& name,
                      uint32_t status);
  // Those lines, oldest first; with a port only that port's.
  std::string portText(const std::string& port) const;

  const Platform::DeviceCall* lastRequest(Platform::DeviceKind device, uint32_t number) const;
  const Platform::HvCall* lastCall(uint32_t number) const;

 private:
  size_t add(std::string line);
  std::string* lineOf(size_t number);

  std::deque<std::string> lines_;
  std::deque<std::pair<std::string, std::string>> portLines_;  // port, line
  size_t firstNumber_ = 0;                                     // the number of lines_.front()
  std::map<std::pair<Platform::DeviceKind, uint32_t>, Platform::DeviceCall> requests_;
  std::map<uint32_t, Platform::HvCall> calls_;
};

}  // namespace Sim
