// A size or count the kernel answers decides how much a command allocates,
// never how much it touches: a buffer of gigabytes is not zero-filled before
// the kernel fills it.  Here the get request fails, so each command ends
// with its buffer still held; the resident memory at exit shows whether its
// pages were written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commands.h"
#include "apps/CommandArgs_testutil.h"
#include "apps/NoLeakScanInChild_testutil.h"
#include "byteorder/ByteOrder.h"
#include "platform/RecordingHost_testutil.h"

using namespace Qrelioctl;

namespace {

struct HugeAnswer {
  const char* what;
  const Command* command;
  std::vector<std::string> words;
  uint32_t sizeRequest;
  size_t sizeOffset;
  uint32_t size;
  uint32_t getRequest;
};

// Each the most its buffer's 32-bit length can describe: 4 GiB.
const HugeAnswer kCases[] = {
    {"table size",
     &kGetFilterTablesRow,
     {"qrelioctl", "getfiltertables", "-a", "a"},
     3,
     40,
     UINT32_MAX,
     4},
    {"table size", &kClrPsfTableRow, {"qrelioctl", "clrpsftable", "-a", "a"}, 8, 40, UINT32_MAX, 9},
    {"instance count",
     &kGetInstancesRow,
     {"qrelioctl", "getinstances"},
     4,
     32,
     UINT32_MAX / 293,
     5},
    {"profile count",
     &kGetProfilesRow,
     {"qrelioctl", "getprofiles"},
     11,
     100,
     UINT32_MAX / 292,
     12},
};

TEST(KernelSizesDeathTest, AHugeAnswerIsNotZeroFilledBeforeTheKernelFillsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NoLeakScanInChild heldOnPurpose;
  for (const HugeAnswer& c : kCases) {
    SCOPED_TRACE(c.words[1] + ", " + c.what);
    EXPECT_EXIT(
        {
          RecordingHost host;
          host.answer = [&c](Platform::DeviceCall& call) {
            if (call.request == c.sizeRequest) {
              ByteOrder::LE::put32(call.block.data(), c.sizeOffset, c.size);
            } else if (call.request == c.getRequest) {
              call.result = -1;
              call.error = EIO;
            }
          };
          // Address sanitizer's shadow of 4 GiB alone is half a gigabyte.
          std::atexit([] {
            long kb = residentKb();
            std::fprintf(stderr,
                         kb >= 0 && kb < 1024 * 1024 ? "resident: small\n" : "resident: %ld kB\n",
                         kb);
          });
          Args args(c.words);
          std::exit(c.command->run(args.argc(), args.argv()));
        },
        testing::ExitedWithCode(1), "resident: small");
  }
}

}  // namespace
