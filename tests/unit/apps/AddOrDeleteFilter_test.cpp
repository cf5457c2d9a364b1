/*
 * Runs the addfilter and deletefilter commands against a fake kernel and checks exit status,
 * printed text and the kernel calls made. A test fills a Kernel with virtual machines and faults,
 * hands it to an Installed object, runs a command through add or del, and then reads the call log.
 * Both commands issue call 0x43e and then 0x43d: create and activate for add, destroy and
 * deactivate for delete. Add first looks up the machines that match the -w value, while delete
 * issues its calls without a lookup.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Commands.h"
#include "byteorder/ByteOrder.h"
#include "zuksysinfo/FakeSysInfoKernel.h"

namespace {

using FakeKernel::Installed;
using FakeKernel::Kernel;

// The streams are kept apart because error messages are expected on stderr and the usage text on
// stdout.
struct Result {
  int rc;
  std::string out;
  std::string err;
};

// The argv pointers refer to the strings' own buffers, so args must not change once argv is being
// built; the program name is therefore inserted first. The closing null follows the convention for
// main and is not counted in argc.
Result run(const Qrelioctl::Command& command, std::vector<std::string> args) {
  args.insert(args.begin(), "qrelioctl");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = command.run(static_cast<int>(args.size()), argv.data());
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {rc, out, err};
}

// The command sees "qrelioctl addfilter" followed by the options, as from a shell.
Result add(std::vector<std::string> options) {
  options.insert(options.begin(), "addfilter");
  return run(Qrelioctl::kAddFilterRow, options);
}

Result del(std::vector<std::string> options) {
  options.insert(options.begin(), "deletefilter");
  return run(Qrelioctl::kDeleteFilterRow, options);
}

// A complete set of required options. The -w, -v and -f values come back as the 5, 0, 1 in each
// expected filter call.
const std::vector<std::string> kTarget = {"-w", "5", "-v", "0", "-f", "1", "-a", "ostrel-sfw"};

std::vector<std::string> withTarget(std::vector<std::string> extra) {
  std::vector<std::string> all = kTarget;
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

// The configuration block the last create or destroy call carried.
std::vector<uint8_t> lastConfig(const Kernel& k) {
  // Searches from the newest entry, so a test that runs a command twice sees the second block.
  // Only 0x43e carries the block, as its fourth argument. Without such a call the result is empty,
  // which the size checks catch.
  for (auto it = k.log.rbegin(); it != k.log.rend(); ++it)
    if (it->call == 0x43e) return it->args[3].data;
  return {};
}

using Calls = std::vector<std::vector<uint32_t>>;

// Each test gets a fresh kernel; tests that loop over faults build one per case instead, so that
// logs and faults do not carry over.
class AddOrDeleteFilterTest : public ::testing::Test {
 protected:
  Kernel kernel;
};

TEST_F(AddOrDeleteFilterTest, CreatesAndActivatesOnTheVmOfTheWorld) {
  // Only the second machine has world 5, so exactly one create and activate pair is expected.
  kernel.vms = {{100, 3}, {101, 5}, {102, 9}};
  Installed in(kernel);
  Result r = add(kTarget);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kernel.filterCalls(), (Calls{{0x43e, 5, 0, 1}, {0x43d, 5, 0, 1}}));
  std::vector<uint8_t> config = lastConfig(kernel);
  // The header holds 40 bytes of agent name, the parameter count at offset 40 and the policy at
  // 44; parameters start at 48.
  ASSERT_EQ(config.size(), 48u);  // header only: no parameters
  EXPECT_EQ(ByteOrder::LE::getText(config.data(), 0, 40), "ostrel-sfw");
  EXPECT_EQ(ByteOrder::LE::get32(config.data(), 40), 0u);
  // A long agent name is taken, but only its first 39 characters are sent.
  const std::string agent = std::string(39, 'a') + "bcdef";
  EXPECT_EQ(add({"-w", "5", "-v", "0", "-f", "1", "-a", agent}).rc, 0);
  config = lastConfig(kernel);
  EXPECT_EQ(ByteOrder::LE::getText(config.data(), 0, 40), std::string(39, 'a'));
  // The last byte of the 40-byte name field must stay the terminator, although the 44-character
  // name would have filled it.
  EXPECT_EQ(config[39], 0);
}

TEST_F(AddOrDeleteFilterTest, NoMatchingVmCreatesNothing) {
  // World 3 matters for the second half: 4294967299 cut down to 32 bits would be 3 and would
  // wrongly match machine 100.
  kernel.vms = {{100, 3}, {101, 4}};
  Installed in(kernel);
  Result r = add(kTarget);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_TRUE(kernel.filterCalls().empty());
  // A world id of 2^32 + 3 saturates at the 32-bit limit: it is not world 3.
  r = add({"-w", "4294967299", "-v", "0", "-f", "1", "-a", "ostrel-sfw"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(kernel.filterCalls().empty());
}

TEST_F(AddOrDeleteFilterTest, EveryMatchingVmGetsAFilter) {
  kernel.vms = {{100, 5}, {101, 4}, {102, 5}};
  Installed in(kernel);
  EXPECT_EQ(add(kTarget).rc, 0);
  // Two matching machines with two calls each.
  EXPECT_EQ(kernel.filterCalls().size(), 4u);
}

TEST_F(AddOrDeleteFilterTest, AFailingCallStopsWithItsMessage) {
  struct Case {
    uint32_t call;
    const char* err;
    Calls calls;
  } cases[] = {
      {0x43e, "ERROR: failed to create filter: 22\n", {{0x43e, 5, 0, 1}}},
      {0x43d, "ERROR: failed to activate filter: 22\n", {{0x43e, 5, 0, 1}, {0x43d, 5, 0, 1}}},
  };
  for (const Case& c : cases) {
    Kernel k;
    k.vms = {{100, 5}, {101, 5}};
    // Both values are 22 on Linux here, so this test cannot tell which one is printed; the delete
    // test uses two different numbers for that.
    k.faults[c.call] = {22, EINVAL};
    Installed in(k);
    Result r = add(kTarget);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(k.filterCalls(), c.calls);  // the second machine is not reached
  }
}

TEST_F(AddOrDeleteFilterTest, EachSystemInformationFailureHasItsMessage) {
  struct Case {
    const char* what;
    std::function<void(Kernel&)> fault;
    const char* err;
  } cases[] = {
      {"list", [](Kernel& k) { k.faults[0x4AD] = {KIQ_NOT_FOUND}; },
       "ERROR: no memory for KIQ instance list\n"},
      {"group info", [](Kernel& k) { k.nodeFaults[543] = {KIQ_NOT_FOUND}; },
       "ERROR: failed to get vm group info\n"},
      {"no group info", [](Kernel& k) { k.vms[1].groupInfo = false; },
       "ERROR: failed to get vm group info\n"},
      {"cartel id", [](Kernel& k) { k.nodeFaults[545] = {KIQ_NOT_FOUND}; },
       "ERROR: failed to get vm cartel id\n"},
      // A list answer whose entry claims data outside the list is refused
      // as a whole.
      {"malformed list",
       [](Kernel& k) {
         k.listTamper = [](uint8_t* b, uint32_t) { ByteOrder::LE::put32(b + 64 + 40, 0, 1); };
       },
       "ERROR: no memory for KIQ instance list\n"},
  };
  for (const Case& c : cases) {
    Kernel k;
    k.vms = {{100, 5}, {101, 5}};
    // The machines must be in place first, because one case edits the second of them.
    c.fault(k);
    Installed in(k);
    Result r = add(kTarget);
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_LE(k.filterCalls().size(), 2u) << c.what;  // at most the first machine's filter
  }
}

TEST_F(AddOrDeleteFilterTest, DefinitionsMismatchPrintsBothDatesAndGoesOn) {
  kernel.vms = {{100, 5}};
  kernel.defsMatch = false;
  // Only the first 20 characters, up to the seconds, may be printed; the tail must not appear. The
  // mismatch is a notice, not an error, so the filter is still created and activated.
  kernel.version = "Nov 30 2026 08:15:00 and more";
  Installed in(kernel);
  Result r = add(kTarget);
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(r.out.starts_with("KIQ build date : Nov 30 2026 08:15:00, Tovrik build date : "))
      << r.out;
  EXPECT_EQ(kernel.filterCalls().size(), 2u);
}

TEST_F(AddOrDeleteFilterTest, FilterParametersFillTheirSlots) {
  kernel.vms = {{100, 5}};
  Installed in(kernel);
  std::string longText(300, 'p');
  // Given out of order on purpose: slots follow the parameter number, not the command line. Each
  // slot takes 260 bytes, a 4-byte number and 256 bytes of text, so the 300-character value is cut
  // to 255 plus its terminator.
  std::vector<std::string> opts = withTarget({"-o", "1", "-1", "second", "-0", longText});
  EXPECT_EQ(add(opts).rc, 0);
  std::vector<uint8_t> config = lastConfig(kernel);
  ASSERT_EQ(config.size(), 48u + 2 * 260);
  EXPECT_EQ(ByteOrder::LE::get32(config.data(), 40), 2u);
  EXPECT_EQ(ByteOrder::LE::get32(config.data(), 44), 1u);
  EXPECT_EQ(ByteOrder::LE::get32(config.data(), 48), 0u);
  EXPECT_EQ(ByteOrder::LE::getText(config.data(), 52, 256), std::string(255, 'p'));
  EXPECT_EQ(ByteOrder::LE::get32(config.data(), 48 + 260), 1u);
  EXPECT_EQ(ByteOrder::LE::getText(config.data(), 48 + 260 + 4, 256), "second");

  std::vector<std::string> all = kTarget;
  const char* letters = "0123456789ABCDEF";
  // The option letter is the parameter number in hexadecimal, so A to F are 10 to 15. All sixteen
  // give 48 + 16 * 260 = 4208 bytes.
  for (int i = 0; i < 16; ++i) all.insert(all.end(), {std::string("-") + letters[i], "x"});
  EXPECT_EQ(add(all).rc, 0);
  config = lastConfig(kernel);
  EXPECT_EQ(config.size(), 4208u);
  EXPECT_EQ(ByteOrder::LE::get32(config.data(), 48 + 15 * 260), 15u);
}

TEST_F(AddOrDeleteFilterTest, OptionErrors) {
  // The kernel has no machines, so even the accepted option sets succeed without a filter call,
  // and the check after the loop can cover all cases.
  Installed in(kernel);
  const std::string usageStart =
      "Create or destroy a filter.\n\nUsage: qrelioctl addfilter <options>\n";
  std::vector<std::string> seventeen = kTarget;
  // Repeating -3 also leaves parameter 0 missing, so the expected message shows that the count is
  // checked before the gaps.
  for (int i = 0; i < 17; ++i) seventeen.insert(seventeen.end(), {"-3", "x"});
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int rc;
    const char* err;
    // Whether stdout must start with the usage text; false also demands that it does not.
    bool usage;
  } cases[] = {
      {"gap before a parameter", withTarget({"-1", "x"}), 1, "ERROR: missing param 0\n", false},
      {"repeated parameter", withTarget({"-0", "a", "-0", "b"}), 1, "ERROR: missing param 1\n",
       false},
      {"more than 16 parameters", seventeen, 1,
       "ERROR: too many filter parameters: 17, at most 16\n", false},
      {"policy 2", withTarget({"-o", "2"}), 1, "", true},
      {"policy -1", withTarget({"-o", "-1"}), 1, "", true},
      {"policy 0", withTarget({"-o", "0"}), 0, "", false},
      // Beyond 32 bits the value saturates; it does not wrap round to 1.
      {"policy 2^32 + 1", withTarget({"-o", "4294967297"}), 1, "", true},
      {"no agent", {"-w", "5", "-v", "0", "-f", "1"}, 1, "", true},
      {"no world", {"-v", "0", "-f", "1", "-a", "x"}, 1, "", true},
      {"unknown option", withTarget({"-z"}), 1, "", true},
      {"agent of 99", {"-w", "5", "-v", "0", "-f", "1", "-a", std::string(99, 'a')}, 0, "", false},
      {"agent of 100",
       {"-w", "5", "-v", "0", "-f", "1", "-a", std::string(100, 'a')},
       1,
       "",
       false},
      {"help", {"-h"}, 0, "", true},
  };
  for (const Case& c : cases) {
    Result r = add(c.options);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    // This message ends without a newline and includes the name, so it is built here rather than
    // in the table. For the unknown option, stderr is not compared.
    if (std::string(c.what) == "agent of 100") {
      EXPECT_EQ(r.err, "ERROR: invalid agent name " + std::string(100, 'a')) << c.what;
    } else if (std::string(c.what) != "unknown option") {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
    EXPECT_EQ(r.out.starts_with(usageStart), c.usage) << c.what << ": " << r.out;
  }
  EXPECT_TRUE(kernel.filterCalls().empty());
}

TEST_F(AddOrDeleteFilterTest, DeleteDestroysThenDeactivatesWithoutTheAgent) {
  // No machines are set up, yet the calls are expected: delete passes the -w value on without
  // looking for a matching machine.
  Installed in(kernel);
  Result r = del(withTarget({"-0", "keep"}));
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(kernel.filterCalls(), (Calls{{0x43e, 5, 0, 1}, {0x43d, 5, 0, 1}}));
  std::vector<uint8_t> config = lastConfig(kernel);
  // The parameter still travels with a delete, 48 + 260 bytes, while the agent field stays empty
  // even though -a was given.
  ASSERT_EQ(config.size(), 48u + 260);
  EXPECT_EQ(ByteOrder::LE::getText(config.data(), 0, 40), "");
  // No system-information call is made for a delete.
  for (const auto& c : kernel.log) EXPECT_TRUE(c.call == 0x43e || c.call == 0x43d);

  EXPECT_EQ(del({"-w", "5", "-v", "0", "-f", "1"}).rc, 1);  // -a is still required
  struct Case {
    uint32_t call;
    const char* err;
  } cases[] = {{0x43e, "ERROR: failed to delete filter: 3\n"},
               {0x43d, "ERROR: failed to deactivate filter: 3\n"}};
  for (const Case& c : cases) {
    Kernel k;
    // 3 differs from ENOENT, which is 2 on Linux, so the expected messages prove that the call's
    // status is printed and not the errno value.
    k.faults[c.call] = {3, ENOENT};
    // The outer Installed is still in scope; the expected errors show that the command now reaches
    // k instead.
    Installed in2(k);
    Result f = del(kTarget);
    EXPECT_EQ(f.rc, 1);
    EXPECT_EQ(f.err, c.err);
  }
}

}  // namespace
