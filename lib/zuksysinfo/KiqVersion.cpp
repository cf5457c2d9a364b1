// The version checks: the kernel's system-call interface, then the
// definitions of the node tables.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KiqSyscalls.h"
#include "misc/HostType.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqCache.h"
#include "zuksysinfo/KiqNodes.h"

namespace {

const char kBuildDate[] = __DATE__ " " __TIME__;
constexpr size_t kMessageBufferSize = 128;

bool g_interfacePassed = false;

}  // namespace

int Kiq_CheckSyscallInterface(bool exitOnFailure, char* buf, uint32_t len) {
  if (g_interfacePassed) return 1;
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

KIQ_Status Kiq_CheckVersion(char* buf, uint32_t len, const char** buildDate) {
  if (buf == nullptr || buildDate == nullptr) return KIQ_BAD_ARGUMENT;
  *buildDate = kBuildDate;
  KiqStrLCopy(buf, "_Unknown_", len);
  if (Kiq_CacheOn()) return KiqCache_GetVersion(buf, len);

  Kiq_CheckSyscallInterface(true, nullptr, 0);
  KIQ_Status st = KiqSys::defsVersion(KIQ_DefsMD5Sum, buf, len);
  // Whatever the kernel wrote, the text ends inside the buffer.
  if (len > 0) buf[len - 1] = '\0';
  if (st != KIQ_OK) KiqRemap_Enable();
  return st;
}

void Kiq_ResetProcessState() {
  g_interfacePassed = false;
  if (Kiq_CacheOn()) Kiq_StopCache();
  KiqRemap_Reset();
}
