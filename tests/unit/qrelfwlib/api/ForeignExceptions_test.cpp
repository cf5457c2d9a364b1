// Entry points from which a foreign exception once escaped answer a status
// instead: running out of memory is 8, anything else 5.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "qrelfw/FWCodecs.h"

namespace {

int printRunsOutOfMemory(FILE*, const char*, ...) {
  throw std::bad_alloc();
}
int printFailsWithAStandardError(FILE*, const char*, ...) {
  throw std::runtime_error("stream gone");
}
int printThrowsSomethingElse(FILE*, const char*, ...) {
  throw 1;
}

TEST(ForeignExceptions, APrinterThatThrowsGivesAStatusNotAnException) {
  struct Case {
    fw_file_printf_fn print;
    FWStatus_t expected;
  };
  const Case cases[] = {
      {printRunsOutOfMemory, FW_STATUS_OUT_OF_MEMORY},
      {printFailsWithAStandardError, FW_STATUS_UNKNOWN_ERROR},
      {printThrowsSomethingElse, FW_STATUS_UNKNOWN_ERROR},
  };
  FWThresholds_t thresholds{};
  for (const Case& c : cases)
    EXPECT_EQ(FW_PrintDFWThresholds(&thresholds, c.print, stdout), c.expected);
}

}  // namespace
