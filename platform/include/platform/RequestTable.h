// The client side's knowledge of every device request's data layout.
//
// For a device whose requests carry the 20-byte request header (the firewall
// device), the header's data pointer names the block; for the others the
// argument is the block itself.  Each row gives the block's size and the
// buffers the block points to (a 64-bit address field and a 32-bit length
// field).  This table is the one place on the client side that knows them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Platform {

enum class DeviceKind : uint8_t { Unknown, Qrel, Portsift, Vsock };

DeviceKind deviceKindOf(const std::string& path);

// Size of the direct request header on the firewall device.
inline constexpr uint32_t kIoctlHeaderSize = 20;
inline constexpr uint32_t kHeaderLengthOffset = 8;
inline constexpr uint32_t kHeaderDataOffset = 12;
inline constexpr uint32_t kHeaderStatusOffset = 4;

// Largest block or buffer the seam hands to a host.
inline constexpr uint32_t kMaxTransfer = 64u << 20;

struct BufferField {
  uint32_t ptrOffset;  // u64 address of the buffer
  uint32_t lenOffset;  // u32 length of the buffer in bytes
};

struct RequestLayout {
  DeviceKind device;
  uint32_t request;
  bool viaHeader;      // argument is the 20-byte header naming the block
  uint32_t blockSize;  // bytes of the data block
  uint32_t bufferCount;
  std::array<BufferField, 1> buffers;
  const char* what;
};

// The row for a request, or null when the device does not know it.
const RequestLayout* findLayout(DeviceKind device, uint32_t request);

// Every row, for tests and for the simulated host's own checks.
const RequestLayout* layoutsBegin();
const RequestLayout* layoutsEnd();

}  // namespace Platform
