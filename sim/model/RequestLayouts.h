// The simulated host's own reading of every device request: the data block's
// size, the header's length and command words, and the buffer the block
// points to.  Written from the request layouts, independently of the client
// seam's table, so that a slip on either side shows (a unit test compares the
// two row by row).
#pragma once

#include <cstdint>
#include <span>

#include "platform/RequestTable.h"

namespace Sim {

// What the 20-byte request header's command word must hold.
enum class CommandWord : uint8_t {
  None,          // the argument is the block itself: no header
  Number,        // the request number
  ZeroOrNumber,  // the front end sends 0 on the service queries; the number is taken too
};

// A buffer the block points to: a u64 address and a u32 length in bytes.
struct BufferRef {
  uint32_t pointerOffset;
  uint32_t lengthOffset;
};

inline constexpr uint32_t kNoPort = UINT32_MAX;

struct RequestLayout {
  Platform::DeviceKind device;
  uint32_t request;
  uint32_t blockSize;
  uint32_t headerLength;  // the header's length word; 0 for devices without a header
  CommandWord command;
  uint32_t bufferCount;  // 0 or 1
  BufferRef buffer;
  uint32_t portOffset;  // the switch-port record in the block, or kNoPort
  const char* what;
};

// Header of the firewall device's requests.
inline constexpr uint32_t kHeaderSize = 20;
inline constexpr uint32_t kHeaderCommand = 0;
inline constexpr uint32_t kHeaderStatus = 4;
inline constexpr uint32_t kHeaderLength = 8;

// The switch-port record: id text, then the index (bits 0-23) and type
// (bits 24-27) word.
inline constexpr uint32_t kPortIdWidth = 64;
inline constexpr uint32_t kPortWord = 96;

std::span<const RequestLayout> requestLayouts();
// The row of a request, or null when the device does not know it.
const RequestLayout* findRequestLayout(Platform::DeviceKind device, uint32_t request);

}  // namespace Sim
