// The one guard: what each convention makes of each kind of exception.
#include "support/QrelFWGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "LogCapture.h"
#include "locks/LockException.h"

using namespace QrelFirewall;
using QrelFirewall::testing::LogCapture;

namespace {

// Indexed by Thrown, so the entries must stay in the order of that enum.
const std::function<void()> kThrows[] = {
    [] { throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "bad bytes"); },
    [] { throw std::bad_alloc(); },
    [] { throw std::runtime_error("broken"); },
    [] { throw 7; },
    [] { throw Locks::ReentryException(); },
};
enum Thrown { kLibrary, kBadAlloc, kStd, kOther, kReentry };

// Runs work that throws the chosen exception under the given convention and returns the status
// Guard makes of it. The lambda's own FW_STATUS_OK is never reached, because every entry of
// kThrows throws, so an FW_STATUS_OK result could only come from Guard.
template <typename Convention>
FWStatus_t run(const Convention& convention, Thrown thrown) {
  return Guard(convention, [&]() -> FWStatus_t {
    kThrows[thrown]();
    return FW_STATUS_OK;
  });
}

TEST(Guard, EachConventionMapsEachKindOfException) {
  struct Case {
    const char* convention;
    Thrown thrown;
    FWStatus_t expected;
    const char* line;  // null: no line at all
  };
  // The library convention logs one line for a failure when it was given a function name, while
  // without one the unexpected kinds pass silently. The closed convention tells bad_alloc apart as
  // FW_STATUS_OUT_OF_MEMORY and logs only the library's own exception and the reentry.
  const Case cases[] = {
      {"library", kLibrary, FW_STATUS_PARSING_ERROR, "[WARN] error 16: bad bytes\n"},
      {"library", kBadAlloc, FW_STATUS_UNKNOWN_ERROR,
       "[WARN] FW_Test: encountered internal error\n"},
      {"library", kStd, FW_STATUS_UNKNOWN_ERROR, "[WARN] FW_Test: encountered internal error\n"},
      {"library", kOther, FW_STATUS_UNKNOWN_ERROR, "[WARN] FW_Test: encountered internal error\n"},
      {"silent", kBadAlloc, FW_STATUS_UNKNOWN_ERROR, nullptr},
      {"silent", kOther, FW_STATUS_UNKNOWN_ERROR, nullptr},
      {"closed", kLibrary, FW_STATUS_PARSING_ERROR, "[WARN] error 16: bad bytes\n"},
      {"closed", kBadAlloc, FW_STATUS_OUT_OF_MEMORY, nullptr},
      {"closed", kStd, FW_STATUS_UNKNOWN_ERROR, nullptr},
      {"closed", kOther, FW_STATUS_UNKNOWN_ERROR, nullptr},
      // A lock its own thread asked for again: a callback called back in.
      {"library", kReentry, FW_STATUS_NOT_SUPPORTED,
       "[ERROR] refused a call back from a callback of its own interface\n"},
      {"closed", kReentry, FW_STATUS_NOT_SUPPORTED,
       "[ERROR] refused a call back from a callback of its own interface\n"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the line count below to what this case logged.
    LogCapture log;
    const std::string name = c.convention;
    FWStatus_t status = FW_STATUS_OK;
    if (name == "library")
      status = run(LibraryConvention{"FW_Test"}, c.thrown);
    else if (name == "silent")
      status = run(LibraryConvention{}, c.thrown);
    else
      status = run(ClosedConvention{}, c.thrown);
    EXPECT_EQ(status, c.expected) << name << " " << c.thrown;
    if (c.line == nullptr) {
      EXPECT_TRUE(log.lines().empty()) << name << " " << c.thrown;
    } else {
      // Has to be an ASSERT, since the next line reads the first element.
      ASSERT_EQ(log.lines().size(), 1u) << name << " " << c.thrown;
      EXPECT_EQ(log.lines()[0], c.line);
    }
  }
}

// Only the library's own exception becomes a status here. Even the reentry exception, which the
// other conventions turn into FW_STATUS_NOT_SUPPORTED, reaches the caller with its type intact.
TEST(Guard, TheFamilyOnlyConventionLetsEverythingElseThrough) {
  LogCapture log;
  EXPECT_EQ(run(LibraryFamilyConvention{}, kLibrary), FW_STATUS_PARSING_ERROR);
  EXPECT_THROW(run(LibraryFamilyConvention{}, kBadAlloc), std::bad_alloc);
  EXPECT_THROW(run(LibraryFamilyConvention{}, kStd), std::runtime_error);
  // The thrown 7 arrives as a plain int.
  EXPECT_THROW(run(LibraryFamilyConvention{}, kOther), int);
  EXPECT_THROW(run(LibraryFamilyConvention{}, kReentry), Locks::ReentryException);
}

// A status other than FW_STATUS_OK is used so that a Guard that dropped the result and reported
// success would fail.
TEST(Guard, NothingThrownGivesTheWorksOwnStatus) {
  EXPECT_EQ(Guard(ClosedConvention{}, [] { return FW_STATUS_NO_RULE; }), FW_STATUS_NO_RULE);
}

}  // namespace
