#include "HostedBackend.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "byteorder/ByteOrder.h"

namespace Platform {

namespace {

// Where a device request's parts lie in the caller's memory.
struct CallerMemory {
  uint8_t* header = nullptr;
  uint8_t* block = nullptr;
  const RequestLayout* layout = nullptr;
  std::vector<void*> buffers;
};

// Copies the header, block and buffers the request names into `call`.
// EINVAL for a buffer longer than the seam hands on.
int gather(const OpenDevice& device, void* arg, CallerMemory& mem, DeviceCall& call) {
  const RequestLayout* layout = findLayout(device.kind, call.request);
  mem.layout = layout;
  auto* argBytes = static_cast<uint8_t*>(arg);
  if (layout != nullptr && layout->viaHeader) {
    mem.header = argBytes;
    mem.block = static_cast<uint8_t*>(ByteOrder::LE::getPtr(argBytes, kHeaderDataOffset));
  } else if (layout != nullptr) {
    mem.block = argBytes;
  } else if (device.kind == DeviceKind::Qrel) {
    // Unknown request: the header alone travels, the host refuses it.
    mem.header = argBytes;
  }
  if (mem.header != nullptr) call.header.assign(mem.header, mem.header + kIoctlHeaderSize);
  if (layout == nullptr || mem.block == nullptr) return 0;

  call.hasBlock = true;
  call.block.assign(mem.block, mem.block + layout->blockSize);
  for (uint32_t i = 0; i < layout->bufferCount; ++i) {
    const BufferField& f = layout->buffers[i];
    auto* ptr = static_cast<const uint8_t*>(ByteOrder::LE::getPtr(mem.block, f.ptrOffset));
    uint32_t len = ByteOrder::LE::get32(mem.block, f.lenOffset);
    if (ptr == nullptr) len = 0;
    if (len > kMaxTransfer) return EINVAL;
    call.buffers.emplace_back(ptr, ptr + len);
    mem.buffers.push_back(const_cast<uint8_t*>(ptr));
  }
  return 0;
}

struct Shape {
  size_t header;
  size_t block;
  std::vector<size_t> buffers;
};

Shape shapeOf(const DeviceCall& call) {
  Shape s{call.header.size(), call.block.size(), {}};
  for (const auto& b : call.buffers) s.buffers.push_back(b.size());
  return s;
}

// An answer is the request rewritten in place: the same header, block and
// buffers, each of the size sent.  Anything else is a malformed answer, which
// fails the request rather than passing for a (partial) success.
bool sameShape(const DeviceCall& answer, const Shape& sent) {
  if (answer.header.size() != sent.header || answer.block.size() != sent.block ||
      answer.buffers.size() != sent.buffers.size())
    return false;
  for (size_t i = 0; i < sent.buffers.size(); ++i) {
    if (answer.buffers[i].size() != sent.buffers[i]) return false;
  }
  return true;
}

void copyBack(void* dst, size_t capacity, const std::vector<uint8_t>& src) {
  size_t n = src.size() < capacity ? src.size() : capacity;
  if (n > 0) std::memcpy(dst, src.data(), n);
}

// Writes the host's answer into the caller's memory: the header's status
// word, the block and the buffers.
void scatter(const DeviceCall& answer, const CallerMemory& mem) {
  if (mem.header != nullptr) {
    std::memcpy(mem.header + kHeaderStatusOffset, answer.header.data() + kHeaderStatusOffset, 4);
  }
  if (mem.layout == nullptr || mem.block == nullptr) return;
  // Pointer fields keep the caller's own addresses.
  std::vector<std::pair<uint32_t, uint64_t>> saved;
  for (uint32_t i = 0; i < mem.layout->bufferCount; ++i) {
    const uint32_t off = mem.layout->buffers[i].ptrOffset;
    saved.emplace_back(off, ByteOrder::LE::get64(mem.block, off));
  }
  copyBack(mem.block, mem.layout->blockSize, answer.block);
  for (const auto& [off, v] : saved) ByteOrder::LE::put64(mem.block, off, v);
  for (size_t i = 0; i < mem.buffers.size(); ++i) {
    if (mem.buffers[i] != nullptr)
      copyBack(mem.buffers[i], answer.buffers[i].size(), answer.buffers[i]);
  }
}

}  // namespace

int HostedBackend::request(int fd, const OpenDevice& device, unsigned long request, void* arg) {
  if (arg == nullptr) {
    errno = EFAULT;
    return -1;
  }
  DeviceCall call;
  call.request = static_cast<uint32_t>(request);
  CallerMemory mem;
  if (int err = gather(device, arg, mem, call); err != 0) {
    errno = err;
    return -1;
  }
  const Shape sent = shapeOf(call);
  if (!exchange(fd, device, call) || !sameShape(call, sent)) {
    errno = EIO;
    return -1;
  }
  scatter(call, mem);
  if (call.result < 0) {
    errno = call.error != 0 ? call.error : EIO;
    return -1;
  }
  return call.result;
}

HvResult HostedBackend::hypervisorCall(uint32_t callNo, HvArg* args, size_t nargs) {
  HvCall call;
  call.call = callNo;
  for (size_t i = 0; i < nargs; ++i) {
    HvWireArg a;
    a.kind = args[i].kind;
    a.value = args[i].value;
    if (args[i].kind == HvArg::Out) {
      a.data.assign(args[i].len, 0);
    } else if (args[i].kind != HvArg::Value) {
      const uint8_t* p = static_cast<const uint8_t*>(args[i].ptr);
      a.data.assign(p, p + args[i].len);
    }
    call.args.push_back(std::move(a));
  }
  if (!exchange(call)) return HvResult{kNoCallStatus, EIO};

  // As with device requests, an answer of another shape is malformed.
  if (call.args.size() != nargs) return HvResult{kNoCallStatus, EIO};
  for (size_t i = 0; i < nargs; ++i) {
    const size_t sent = args[i].kind == HvArg::Value ? 0 : args[i].len;
    if (call.args[i].data.size() != sent) return HvResult{kNoCallStatus, EIO};
  }
  for (size_t i = 0; i < nargs; ++i) {
    if (args[i].kind == HvArg::Out || args[i].kind == HvArg::InOut)
      copyBack(args[i].ptr, args[i].len, call.args[i].data);
  }
  return HvResult{call.status, call.error};
}

}  // namespace Platform
