/*
 * Tests host-type detection, the CPU fence check, the allocation helpers that end the process on
 * failure, and CopyWords. Host texts and CPUID values are passed in as plain arguments, so answers
 * for other machines can be checked here, while HostType_Get and its predicates are asked about
 * the machine running the test. The allocation tests separate results a caller may see, such as a
 * null copy of a null text, from failures that must end the process with a message.
 */
#include "misc/HostType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "misc/Panic.h"
#include "misc/SafeAlloc.h"

// Lets the allocation-failure tests see a null result instead of a report.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

TEST(HostTypeTest, OsTextsMapToHostTypes) {
  struct Case {
    const char* text;
    int type;
  } cases[] = {{"ZUkernel64", 4},
               {"Fennaclot/ZUkernel64", 3},
               {"ZUkernel", 2},
               {"Fennaclot/ZUkernel", 1},
               {"Linux", 0},
               {"ZUkernel6", 0},
               {"", 0}};
  // "ZUkernel6" starts with the text of type 2 yet must give 0, so a prefix match is not enough.
  for (const Case& c : cases) EXPECT_EQ(HostType_FromOsText(c.text), c.type) << c.text;
}

TEST(HostTypeTest, ThisHostIsNotAHypervisor) {
  EXPECT_EQ(HostType_Get(), 0);
  EXPECT_FALSE(HostType_IsKernelFamily());
  EXPECT_FALSE(HostType_IsKernel());
  EXPECT_FALSE(HostType_Is64Bit());
}

TEST(HostTypeTest, FenceOnlyForEarlyFamilyFOfOneVendor) {
  // eax of CPUID leaf 1: model bits 4-7, family 8-11, extended model 16-19,
  // extended family 20-27.
  auto eax = [](uint32_t family, uint32_t model, uint32_t extModel, uint32_t extFamily) {
    // For example, eax(0xF, 0xF, 3, 0) is 0xF0 | 0xF00 | 0x30000 = 0x30FF0; extended model 3 above
    // model 0xF reads as model 0x3F.
    return (model << 4) | (family << 8) | (extModel << 16) | (extFamily << 20);
  };
  EXPECT_TRUE(AtomicFenceNeeded("AuthenticAMD", eax(0xF, 0x1, 0, 0)));
  EXPECT_TRUE(AtomicFenceNeeded("AuthenticAMD", eax(0xF, 0xF, 3, 0)));   // model 0x3F
  EXPECT_FALSE(AtomicFenceNeeded("AuthenticAMD", eax(0xF, 0x0, 4, 0)));  // model 0x40
  EXPECT_FALSE(AtomicFenceNeeded("AuthenticAMD", eax(0xF, 0x1, 0, 1)));  // extended family
  EXPECT_FALSE(AtomicFenceNeeded("AuthenticAMD", eax(0x6, 0x1, 0, 0)));
  EXPECT_FALSE(AtomicFenceNeeded("GenuineIntel", eax(0xF, 0x1, 0, 0)));
  AtomicFenceInit();
  EXPECT_EQ(atomicFenceInitialized, 1);
}

TEST(SafeAllocTest, CopiesAndZeroSizes) {
  void* p = SafeMalloc(0);  // may be null without ending the process
  free(p);
  char* s = SafeStrndup("abcdef", 3);
  EXPECT_STREQ(s, "abc");
  free(s);
  // The length is only an upper bound: the copy ends at the embedded NUL although 5 bytes were
  // allowed.
  s = SafeStrndup("ab\0cd", 5);
  EXPECT_STREQ(s, "ab");
  free(s);
  EXPECT_EQ(SafeStrdup(nullptr), nullptr);
  EXPECT_EQ(SafeStrndupAt(nullptr, 3, -1, "f", 1), nullptr);
}

TEST(SafeAllocDeathTest, FailuresEndTheProcessWithTheirLocation) {
  // Too large for any allocator to grant; in the calloc case huge * 4 does not even fit in size_t.
  const size_t huge = SIZE_MAX / 2;
  EXPECT_DEATH(SafeMalloc(huge), "Unrecoverable memory allocation failure\n");
  EXPECT_DEATH(SafeCallocAt(huge, 4, -1, "kiq.c", 12),
               "Unrecoverable memory allocation failure at kiq.c:12\n");
  EXPECT_DEATH(SafeReallocAt(nullptr, huge, 77, "kiq.c", 13),
               "Unrecoverable memory allocation failure at kiq.c:13.  Bug number: 77\n");
}

TEST(CopyWordsTest, AlignedAndUnalignedCopies) {
  alignas(4) uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  alignas(4) uint8_t dst[12] = {};
  CopyWords(dst, src, 8);
  EXPECT_EQ(std::memcmp(dst, src, 8), 0);
  EXPECT_EQ(dst[8], 0);
  // dst + 1 is off the 4-byte boundary and 5 is no multiple of 4.
  CopyWords(dst + 1, src, 5);
  EXPECT_EQ(std::memcmp(dst + 1, src, 5), 0);
}

}  // namespace
