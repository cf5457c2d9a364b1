// Framing between the platform seam and the simulated host daemon.
//
// Each frame is a little-endian u32 payload length followed by the payload.
// The first payload byte names the message.  Every read is bounds-checked:
// a short or malformed frame raises WireError, never reads past its end.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace Platform::Wire {

inline constexpr uint32_t kMaxFrame = 256u << 20;

enum MsgType : uint8_t {
  kOpen = 'O',
  kRequest = 'R',
  kHypervisor = 'H',
  kControl = 'C',
  // u32 context id, u32 port; answered u32 0 or an error number.  Once
  // answered 0 the connection is the VM-socket stream itself, unframed.
  kVmSocket = 'V',
};

struct WireError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Writer {
 public:
  void u8(uint8_t v) { buf_.push_back(v); }
  void u32(uint32_t v);
  void u64(uint64_t v);
  void bytes(const std::vector<uint8_t>& b);
  void str(const std::string& s);
  const std::vector<uint8_t>& data() const { return buf_; }

 private:
  std::vector<uint8_t> buf_;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& buf) : buf_(buf) {}
  uint8_t u8();
  uint32_t u32();
  uint64_t u64();
  std::vector<uint8_t> bytes();
  std::string str();
  bool done() const { return pos_ == buf_.size(); }

 private:
  void need(size_t n) const;
  const std::vector<uint8_t>& buf_;
  size_t pos_ = 0;
};

void putDeviceCall(Writer& w, const DeviceCall& call);
DeviceCall getDeviceCall(Reader& r);
void putHvCall(Writer& w, const HvCall& call);
HvCall getHvCall(Reader& r);

// Whole frames over a stream socket.  Both return false on end of stream or
// an I/O error; readFrame also refuses a frame above kMaxFrame.
bool writeFrame(int fd, const std::vector<uint8_t>& payload);
bool readFrame(int fd, std::vector<uint8_t>& payload);

// Connects to the simulated host's socket; -1 with errno on failure.
int connectSim(const char* path = kSimSocketPath);

}  // namespace Platform::Wire
