// The seam's entry points.  Each open and each hypervisor call goes to the
// backend chosen here, and nowhere else; a descriptor then stays with the
// backend that opened it.
#include "platform/Platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "AbsentBackend.h"
#include "InProcessBackend.h"
#include "NativeBackend.h"
#include "SimSocketBackend.h"

namespace Platform {

namespace {

struct Opened {
  Backend* backend;
  OpenDevice device;
};

std::mutex g_mutex;

// Built on first use: the socket library's start-up opens the VM-socket
// device from a static initializer, which may run before this file's own.
std::map<int, Opened>& openedDevices() {
  static std::map<int, Opened> devices;
  return devices;
}

bool isCharDevice(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// `devicePath` is null for a hypervisor call.
Backend& chooseBackend(const char* devicePath) {
  // An installed test host answers everything: a unit test never reaches
  // the machine's own devices.
  if (InProcessBackend::instance().installed()) return InProcessBackend::instance();
  if (devicePath != nullptr && isCharDevice(devicePath)) return NativeBackend::instance();
  if (SimSocketBackend::present()) return SimSocketBackend::instance();
  return AbsentBackend::instance();
}

// A VM-socket connection goes where the VM-socket device is answered.
Backend& chooseVmSocketBackend() {
  if (InProcessBackend::instance().installed()) return InProcessBackend::instance();
  for (const char* device : {"/dev/vsock", "/pald/devices/char/vsock/vsock"}) {
    if (isCharDevice(device)) return NativeBackend::instance();
  }
  if (SimSocketBackend::present()) return SimSocketBackend::instance();
  return AbsentBackend::instance();
}

// Every buffer has an address unless it is empty, and none is longer than
// the seam hands on, whichever backend answers.
bool argumentsValid(const HvArg* args, size_t nargs) {
  for (size_t i = 0; i < nargs; ++i) {
    if (args[i].kind == HvArg::Value) continue;
    if (args[i].len > kMaxTransfer || (args[i].ptr == nullptr && args[i].len != 0)) return false;
  }
  return true;
}

}  // namespace

void installHost(Host* host) {
  InProcessBackend::instance().install(host);
}

int deviceOpen(const char* path, int flags) {
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  Backend& backend = chooseBackend(path);
  const int fd = backend.open(path, flags);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> lock(g_mutex);
  openedDevices()[fd] = Opened{&backend, OpenDevice{path, deviceKindOf(path)}};
  return fd;
}

int deviceRequest(int fd, unsigned long request, void* arg) {
  Opened opened{&NativeBackend::instance(), {}};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = openedDevices().find(fd);
    if (it != openedDevices().end()) opened = it->second;
  }
  return opened.backend->request(fd, opened.device, request, arg);
}

int deviceClose(int fd) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    openedDevices().erase(fd);
  }
  return ::close(fd);
}

HvResult hypervisorCall(uint32_t call, HvArg* args, size_t nargs) {
  if (!argumentsValid(args, nargs)) return HvResult{kNoCallStatus, EFAULT};
  return chooseBackend(nullptr).hypervisorCall(call, args, nargs);
}

int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                    VmSocketFailure* failure) {
  VmSocketFailure ignored;
  return chooseVmSocketBackend().vmSocketConnect(family, contextId, port, bufferSize,
                                                 failure != nullptr ? failure : &ignored);
}

}  // namespace Platform
