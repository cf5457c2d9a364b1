/*
 * Reads and writes the request header copy as little-endian words; a header that is not exactly
 * kHeaderSize bytes reads as length 0 and takes no status.
 */
#include "SimRequest.h"

#include "RequestLayouts.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

uint32_t SimRequest::headerLength() const {
  if (call_.header.size() != kHeaderSize) return 0;
  return ByteOrder::LE::get32(call_.header.data(), kHeaderLength);
}

void SimRequest::setStatus(int32_t status) {
  if (call_.header.size() != kHeaderSize) return;
  ByteOrder::LE::put32(call_.header.data(), kHeaderStatus, static_cast<uint32_t>(status));
}

void SimRequest::fail(int err) {
  call_.result = -1;
  call_.error = err;
}

}  // namespace Sim
