// The check of the kernel's system-call interface, once per process.
#include "KiqInterfaceCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KiqSyscalls.h"
#include "misc/HostType.h"
#include "zuksysinfo/Kiq.h"

namespace {

// Compares the kernel's interface checksum with the constant compiled into this library and
// remembers a match in a process-wide flag, so later calls return 1 without asking the kernel
// again. A failure is not remembered, so the next call asks once more. Its text goes to the
// caller's buffer or, when there is none, to stderr, after which the process may exit.
constexpr size_t kMessageBufferSize = 128;

bool g_interfacePassed = false;

}  // namespace

int Kiq_CheckSyscallInterface(bool exitOnFailure, char* buf, uint32_t len) {
  if (g_interfacePassed) return 1;
  // Returns 0 with no message written, and without exiting even when exitOnFailure is set.
  if (!HostType_IsKernelFamily() && HostType_IsMockup()) return 0;

  uint32_t kernelSum = 0;
  // Only this call's error may decide the message, not an older one.
  errno = 0;
  KIQ_Status st = KiqSys::interfaceChecksum(&kernelSum);
  char own[kMessageBufferSize];
  char* msg = buf != nullptr ? buf : own;
  const size_t msgLen = buf != nullptr ? len : sizeof own;
  if (st != KIQ_OK) {
    if (errno == EPERM)
      std::snprintf(msg, msgLen, "Failed to get zukernel version: %s (running as non-root?)",
                    std::strerror(EPERM));
    else
      std::snprintf(msg, msgLen, "Failed to get zukernel version: %#x", st);
  } else if (kernelSum == kKiqSyscallApiChecksum) {
    g_interfacePassed = true;
    return 1;
  } else {
    std::snprintf(msg, msgLen,
                  "The system call API checksum does not match (%#x [kernel] != %#x [user]).",
                  kernelSum, kKiqSyscallApiChecksum);
  }
  if (buf == nullptr) {
    std::fprintf(stderr, "Error during version check: %s\n", own);
    std::fflush(stderr);
  }
  if (exitOnFailure) std::exit(-1);
  return 0;
}

void KiqInterface_Reset() {
  g_interfacePassed = false;
}
