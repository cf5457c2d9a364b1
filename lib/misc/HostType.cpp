#include "misc/HostType.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

uint8_t AtomicUseFence = 0;
uint8_t atomicFenceInitialized = 0;

namespace {

constexpr int kUnknown = -1;
constexpr const char* kMockupMarker = "/etc/ostrel/corvd/mockupKobHost.txt";
constexpr const char* kOsTypePath = "/proc/sys/kernel/ostype";

// Cached at the first query.  Threads that ask first at the same time each
// find the answer and store the same value.
std::atomic<int> g_hostType{kUnknown};
std::atomic<int> g_mockup{kUnknown};

// The kernel's OS-type text (up to 128 bytes), empty when it cannot be read.
void readOsType(char* text, size_t size) {
  text[0] = '\0';
  FILE* f = std::fopen(kOsTypePath, "r");
  if (f == nullptr) return;
  size_t n = std::fread(text, 1, size - 1, f);
  std::fclose(f);
  text[n] = '\0';
  char* nl = std::strchr(text, '\n');
  if (nl != nullptr) *nl = '\0';
}

}  // namespace

int HostType_FromOsText(const char* text) {
  if (std::strcmp(text, "ZUkernel64") == 0) return 4;
  if (std::strcmp(text, "Fennaclot/ZUkernel64") == 0) return 3;
  if (std::strcmp(text, "ZUkernel") == 0) return 2;
  if (std::strcmp(text, "Fennaclot/ZUkernel") == 0) return 1;
  return 0;
}

int HostType_Get() {
  int type = g_hostType.load(std::memory_order_relaxed);
  if (type == kUnknown) {
    char text[129];
    readOsType(text, sizeof text);
    type = HostType_FromOsText(text);
    g_hostType.store(type, std::memory_order_relaxed);
  }
  return type;
}

bool HostType_IsKernelFamily() {
  return HostType_Get() > 0;
}

bool HostType_IsKernel() {
  int t = HostType_Get();
  return t == 2 || t == 4;
}

bool HostType_Is64Bit() {
  int t = HostType_Get();
  return t == 3 || t == 4;
}

bool HostType_IsMockup() {
  int mockup = g_mockup.load(std::memory_order_relaxed);
  if (mockup == kUnknown) {
    mockup = ::access(kMockupMarker, F_OK) == 0 ? 1 : 0;
    g_mockup.store(mockup, std::memory_order_relaxed);
  }
  return mockup == 1;
}

bool AtomicFenceNeeded(const char vendor[12], uint32_t leaf1Eax) {
  if (std::memcmp(vendor, "AuthenticAMD", 12) != 0) return false;
  uint32_t family = (leaf1Eax >> 8) & 0xF;
  uint32_t extFamily = (leaf1Eax >> 20) & 0xFF;
  uint32_t model = ((leaf1Eax >> 4) & 0xF) + 16 * ((leaf1Eax >> 16) & 0xF);
  return family == 0xF && extFamily == 0 && model < 0x40;
}

void AtomicFenceInit() {
  bool needed = false;
#if defined(__i386__) || defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d) != 0) {
    char vendor[12];
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    unsigned eax1 = 0;
    if (a >= 1 && __get_cpuid(1, &eax1, &b, &c, &d) != 0) needed = AtomicFenceNeeded(vendor, eax1);
  }
#endif
  // Threads that make their first atomic tables at once each store the same
  // values; the switch is published before the flag that says it is set.
  __atomic_store_n(&AtomicUseFence, needed ? 1 : 0, __ATOMIC_RELAXED);
  __atomic_store_n(&atomicFenceInitialized, 1, __ATOMIC_RELEASE);
}
