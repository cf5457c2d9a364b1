// Faults the control tool injects into the next requests of one number.
//
//   errno E      the device call fails with error number E
//   status S     the request header's status word answers S
//   count N      the answer's count field says N (larger than the buffer, say)
//   nonul        names in the answer fill their whole field, without a NUL
//   badstate     a library message is answered with status "bad state"
//   cmdstatus S  a library message's command is answered status S
//
// Each fault applies to the next `times` requests of its number on its device;
// one with an opcode only to library messages (request 15) of that opcode;
// one with a skip only after that many matching requests went through.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/RequestTable.h"

namespace Sim {

enum class FaultKind { Errno, Status, Count, NoNul, BadState, CommandStatus };

struct Fault {
  Platform::DeviceKind device = Platform::DeviceKind::Qrel;
  uint32_t request = 0;
  FaultKind kind = FaultKind::Errno;
  int64_t value = 0;
  uint32_t times = 1;
  std::optional<uint32_t> opcode = std::nullopt;
  uint32_t skip = 0;  // matching requests let through before the fault applies
};

class FaultList {
 public:
  void add(const Fault& f);
  void clear();
  // Takes (consumes one use of) the first fault of this kind for the request;
  // `opcode` is the library message's, when the request carries one.
  std::optional<Fault> take(Platform::DeviceKind device, uint32_t request, FaultKind kind,
                            std::optional<uint32_t> opcode = std::nullopt);
  std::vector<Fault> list() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
};

bool parseFaultKind(const std::string& word, FaultKind& kind);
const char* faultKindName(FaultKind kind);

}  // namespace Sim
