/*
 * Compares a device call with the layout of its request and answers 0 or the errno to fail it
 * with. The order of the checks matters: header size, block size and buffer count are settled
 * before anything is read from them.
 */
#include "RequestGate.h"

#include <cerrno>

#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

bool commandWordFits(const RequestLayout& layout, uint32_t command) {
  switch (layout.command) {
    case CommandWord::None:
      return true;
    case CommandWord::Number:
      return command == layout.request;
    case CommandWord::ZeroOrNumber:
      return command == 0 || command == layout.request;
  }
  // Reached only by a value outside the enumeration, which fits nothing.
  return false;
}

}  // namespace

int checkRequest(const RequestLayout* layout, const Platform::DeviceCall& call) {
  if (layout == nullptr) return ENOTTY;
  const bool viaHeader = layout->command != CommandWord::None;
  if (viaHeader && call.header.size() != kHeaderSize) return EINVAL;
  if (!call.hasBlock || call.block.size() != layout->blockSize) return EFAULT;
  if (call.buffers.size() != layout->bufferCount) return EINVAL;
  if (viaHeader) {
    const uint8_t* header = call.header.data();
    if (ByteOrder::LE::get32(header, kHeaderLength) != layout->headerLength) return EINVAL;
    if (!commandWordFits(*layout, ByteOrder::LE::get32(header, kHeaderCommand))) return EINVAL;
  }
  if (layout->bufferCount == 1) {
    const uint8_t* block = call.block.data();
    const bool given = ByteOrder::LE::get64(block, layout->buffer.pointerOffset) != 0;
    const uint32_t length = ByteOrder::LE::get32(block, layout->buffer.lengthOffset);
    // A null pointer must come with an empty buffer, whatever length the block states. With a
    // length of 44, the buffer must hold 44 bytes when the pointer is set and none when it is
    // zero.
    if (call.buffers[0].size() != (given ? length : 0)) return EFAULT;
  }
  return 0;
}

}  // namespace Sim
