#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "byteorder/ByteOrder.h"
#include "platform/RequestTable.h"
#include "platform/Wire.h"

namespace Platform {

namespace {

struct HostedDevice {
  std::string path;
  DeviceKind kind;
  bool viaSocket;  // else the in-process host
};

std::mutex g_mutex;
Host* g_host = nullptr;

// Built on first use: the socket library's start-up opens the VM-socket
// device from a static initializer, which may run before this file's own.
std::map<int, HostedDevice>& hostedDevices() {
  static std::map<int, HostedDevice> devices;
  return devices;
}

bool isCharDevice(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

bool simSocketPresent() {
  struct stat st;
  return ::stat(kSimSocketPath, &st) == 0 && S_ISSOCK(st.st_mode);
}

void* asPointer(uint64_t v) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

// Sends one frame to the simulated host over `fd` and reads the answer.
bool socketRoundTrip(int fd, const Wire::Writer& request, std::vector<uint8_t>& reply) {
  return Wire::writeFrame(fd, request.data()) && Wire::readFrame(fd, reply);
}

bool forwardDeviceCall(const HostedDevice& dev, int fd, DeviceCall& call) {
  if (!dev.viaSocket) {
    g_host->deviceRequest(dev.path, call);
    return true;
  }
  Wire::Writer w;
  w.u8(Wire::kRequest);
  Wire::putDeviceCall(w, call);
  std::vector<uint8_t> reply;
  if (!socketRoundTrip(fd, w, reply)) return false;
  try {
    Wire::Reader r(reply);
    DeviceCall answer = Wire::getDeviceCall(r);
    call.result = answer.result;
    call.error = answer.error;
    call.header = std::move(answer.header);
    call.block = std::move(answer.block);
    call.buffers = std::move(answer.buffers);
  } catch (const Wire::WireError&) {
    return false;
  }
  return true;
}

// An answer is the request rewritten in place: the same header, block and
// buffers, each of the size sent.  Anything else is a malformed answer, which
// fails the request rather than passing for a (partial) success.
bool sameShape(const DeviceCall& answer, size_t header, size_t block,
               const std::vector<size_t>& buffers) {
  if (answer.header.size() != header || answer.block.size() != block ||
      answer.buffers.size() != buffers.size())
    return false;
  for (size_t i = 0; i < buffers.size(); ++i) {
    if (answer.buffers[i].size() != buffers[i]) return false;
  }
  return true;
}

void copyBack(void* dst, size_t capacity, const std::vector<uint8_t>& src) {
  size_t n = src.size() < capacity ? src.size() : capacity;
  if (n > 0) std::memcpy(dst, src.data(), n);
}

}  // namespace

void installHost(Host* host) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_host = host;
}

int deviceOpen(const char* path, int flags) {
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (isCharDevice(path)) return ::open(path, flags | O_CLOEXEC);

  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_host != nullptr) {
    int err = g_host->openDevice(path, flags);
    if (err != 0) {
      errno = err;
      return -1;
    }
    // A real descriptor keeps numbering and closing honest.
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    hostedDevices()[fd] = HostedDevice{path, deviceKindOf(path), false};
    return fd;
  }
  if (simSocketPresent()) {
    int fd = Wire::connectSim();
    if (fd < 0) return -1;
    Wire::Writer w;
    w.u8(Wire::kOpen);
    w.str(path);
    w.u32(static_cast<uint32_t>(flags));
    std::vector<uint8_t> reply;
    int err = EIO;
    if (socketRoundTrip(fd, w, reply) && reply.size() == 4)
      err = static_cast<int>(ByteOrder::LE::get32(reply.data(), 0));
    if (err != 0) {
      ::close(fd);
      errno = err;
      return -1;
    }
    hostedDevices()[fd] = HostedDevice{path, deviceKindOf(path), true};
    return fd;
  }
  errno = ENOENT;
  return -1;
}

int deviceRequest(int fd, unsigned long request, void* arg) {
  std::unique_lock<std::mutex> lock(g_mutex);
  auto it = hostedDevices().find(fd);
  if (it == hostedDevices().end()) {
    lock.unlock();
    return ::ioctl(fd, request, arg);
  }
  const HostedDevice dev = it->second;
  if (arg == nullptr) {
    errno = EFAULT;
    return -1;
  }

  DeviceCall call;
  call.request = static_cast<uint32_t>(request);
  const RequestLayout* layout = findLayout(dev.kind, call.request);
  uint8_t* block = nullptr;
  if (layout != nullptr && layout->viaHeader) {
    auto* header = static_cast<uint8_t*>(arg);
    call.header.assign(header, header + kIoctlHeaderSize);
    block = static_cast<uint8_t*>(asPointer(ByteOrder::LE::get64(header + kHeaderDataOffset, 0)));
  } else if (layout != nullptr) {
    block = static_cast<uint8_t*>(arg);
  } else if (dev.kind == DeviceKind::Qrel) {
    // Unknown request: the header alone travels, the host refuses it.
    auto* header = static_cast<uint8_t*>(arg);
    call.header.assign(header, header + kIoctlHeaderSize);
  }

  std::vector<void*> bufferPtrs;
  if (layout != nullptr && block != nullptr) {
    call.hasBlock = true;
    call.block.assign(block, block + layout->blockSize);
    for (uint32_t i = 0; i < layout->bufferCount; ++i) {
      const BufferField& f = layout->buffers[i];
      void* ptr = asPointer(ByteOrder::LE::get64(block + f.ptrOffset, 0));
      uint32_t len = ByteOrder::LE::get32(block + f.lenOffset, 0);
      if (ptr == nullptr) len = 0;
      if (len > kMaxTransfer) {
        errno = EINVAL;
        return -1;
      }
      const uint8_t* p = static_cast<const uint8_t*>(ptr);
      call.buffers.emplace_back(p, p + len);
      bufferPtrs.push_back(ptr);
    }
  }

  const size_t sentHeader = call.header.size();
  const size_t sentBlock = call.block.size();
  std::vector<size_t> sentLengths;
  for (const auto& b : call.buffers) sentLengths.push_back(b.size());

  if (!forwardDeviceCall(dev, fd, call) || !sameShape(call, sentHeader, sentBlock, sentLengths)) {
    errno = EIO;
    return -1;
  }

  // Copy back what the host wrote, never beyond what was sent.
  if (!call.header.empty() && call.header.size() == kIoctlHeaderSize) {
    std::memcpy(static_cast<uint8_t*>(arg) + kHeaderStatusOffset,
                call.header.data() + kHeaderStatusOffset, 4);
  }
  if (layout != nullptr && block != nullptr) {
    // Pointer fields keep the caller's own addresses.
    std::vector<std::pair<uint32_t, uint64_t>> saved;
    for (uint32_t i = 0; i < layout->bufferCount; ++i)
      saved.emplace_back(layout->buffers[i].ptrOffset,
                         ByteOrder::LE::get64(block + layout->buffers[i].ptrOffset, 0));
    copyBack(block, layout->blockSize, call.block);
    for (auto& [off, v] : saved) {
      for (int b = 0; b < 8; ++b) block[off + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    for (size_t i = 0; i < sentLengths.size(); ++i) {
      if (bufferPtrs[i] != nullptr) copyBack(bufferPtrs[i], sentLengths[i], call.buffers[i]);
    }
  }

  if (call.result < 0) {
    errno = call.error != 0 ? call.error : EIO;
    return -1;
  }
  return call.result;
}

int deviceClose(int fd) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hostedDevices().erase(fd);
  }
  return ::close(fd);
}

HvResult hypervisorCall(uint32_t callNo, HvArg* args, size_t nargs) {
  HvCall call;
  call.call = callNo;
  for (size_t i = 0; i < nargs; ++i) {
    HvWireArg a;
    a.kind = args[i].kind;
    a.value = args[i].value;
    if (args[i].kind != HvArg::Value) {
      if (args[i].len > kMaxTransfer || (args[i].ptr == nullptr && args[i].len != 0)) {
        return HvResult{0xFFFFFFFFu, EFAULT};
      }
      if (args[i].kind == HvArg::Out) {
        a.data.assign(args[i].len, 0);
      } else {
        const uint8_t* p = static_cast<const uint8_t*>(args[i].ptr);
        a.data.assign(p, p + args[i].len);
      }
    }
    call.args.push_back(std::move(a));
  }

  std::vector<size_t> sentSizes;
  for (const auto& a : call.args) sentSizes.push_back(a.data.size());

  std::unique_lock<std::mutex> lock(g_mutex);
  if (g_host != nullptr) {
    g_host->hypervisorCall(call);
  } else if (simSocketPresent()) {
    lock.unlock();
    int fd = Wire::connectSim();
    if (fd < 0) return HvResult{0xFFFFFFFFu, EIO};
    Wire::Writer w;
    w.u8(Wire::kHypervisor);
    Wire::putHvCall(w, call);
    std::vector<uint8_t> reply;
    bool ok = socketRoundTrip(fd, w, reply);
    ::close(fd);
    if (!ok) return HvResult{0xFFFFFFFFu, EIO};
    try {
      Wire::Reader r(reply);
      HvCall answer = Wire::getHvCall(r);
      call.status = answer.status;
      call.error = answer.error;
      call.args = std::move(answer.args);
    } catch (const Wire::WireError&) {
      return HvResult{0xFFFFFFFFu, EIO};
    }
  } else {
    return HvResult{0xFFFFFFFFu, ENOSYS};
  }

  // As with device requests, an answer of another shape is malformed.
  if (call.args.size() != nargs) return HvResult{0xFFFFFFFFu, EIO};
  for (size_t i = 0; i < nargs; ++i) {
    if (call.args[i].data.size() != sentSizes[i]) return HvResult{0xFFFFFFFFu, EIO};
  }
  for (size_t i = 0; i < nargs; ++i) {
    if (args[i].kind == HvArg::Out || args[i].kind == HvArg::InOut) {
      copyBack(args[i].ptr, args[i].len, call.args[i].data);
    }
  }
  return HvResult{call.status, call.error};
}

}  // namespace Platform
