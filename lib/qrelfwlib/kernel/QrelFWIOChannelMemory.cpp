/*
 * Delivers a message by copying it to the start of a caller's buffer, so each request overwrites
 * the one before.
 */
#include "kernel/QrelFWIOChannelMemory.h"

#include <climits>
#include <cstring>

#include "kernel/QrelFWMsgBuf.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

FWStatus_t CQrelFWIOChannelMemory::request(const pyx_port_t* port, void* message, uint32_t length,
                                           uint32_t /*param*/) {
  // Added in 64 bits: a length of 4294967295 plus the 100-byte port would wrap to 99 in 32 bits
  // and pass the check below.
  const uint64_t needed = static_cast<uint64_t>(length) + (port ? pyx_port_t::kSize : 0);
  // The exception takes an int, so a larger need is reported as INT_MAX.
  if (mBuffer == nullptr || needed > mCapacity)
    throw COutOfMemoryException(needed > INT_MAX ? INT_MAX : static_cast<int>(needed));
  CQrelFWMsgBuf::traceMessage(message, length);
  uint8_t* out = static_cast<uint8_t*>(mBuffer);
  if (port) {
    std::memcpy(out, port->raw, pyx_port_t::kSize);
    out += pyx_port_t::kSize;
  }
  std::memcpy(out, message, length);
  return FW_STATUS_OK;
}

}  // namespace QrelFirewall
