// getaddrsets against a kernel of known address sets: members, statistics
// tables and entries, the shared store, and the answers that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "apps/LibraryCommand_testutil.h"
#include "apps/LibraryRecords_testutil.h"
#include "byteorder/ByteOrder.h"

using namespace Qrelioctl;
using records::addressStat;
using records::ipv4;

namespace {

// `web` has two members with one statistics entry each, and `empty` has neither. Tests change the
// returned copy, for example by dropping an entry, before they run the command.
FakeFirewall twoSets() {
  FakeFirewall k;
  FakeAddrSet web{
      "web", {ipv4(10, 0, 0, 1), ipv4(10, 0, 0, 2)}, {addressStat(1), addressStat(20)}, {}};
  // Eleven 64-bit counters lie one after another from byte 36, each with its own value, so a
  // printed number reveals which counter it came from. Counter 8 is at byte 36 + 64 = 100 and
  // holds 1008, which the table shows as "match".
  for (size_t k8 = 0; k8 < 11; ++k8) ByteOrder::LE::put64(web.total.raw, 36 + 8 * k8, 1000 + k8);
  FakeAddrSet empty{"empty", {}, {}, {}};
  k.addrsets = {web, empty};
  return k;
}

// Runs the command on the test filter with `options` appended. The kernel is passed by reference:
// failures set beforehand take effect, and what it recorded, such as `clearFlags`, can be read
// afterwards and stays for the next run.
LibraryOutcome getaddrsets(FakeFirewall& k, std::vector<std::string> options) {
  std::vector<std::string> words{"qrelioctl", "getaddrsets", "-f", kTestFilter};
  words.insert(words.end(), options.begin(), options.end());
  return runAgainst(k, kGetAddrSetsRow, words);
}

// Each member ends with a comma, the last one included.
const char kWebMembers[] = "addrset web {\nip 10.0.0.1,\nip 10.0.0.2,\n}\n";
const char kEmptySet[] = "addrset empty {\n}\n";

// Two header lines, because each address prints its statistics over two lines: packets and TCP
// counts first, then bytes and uptime.
const char kStatsHeader[] =
    "                            addr :    pkt[in][pass]    pkt[in][drop]   pkt[out][pass]   "
    "pkt[out][drop] tcp curr  tcp hwm\n"
    "                                    bytes[in][pass]  bytes[in][drop] bytes[out][pass] "
    "bytes[out][drop] uptime\n";

// Address statistics of addressStat(1): counter k holds 1 + k.
const char kFirstAddressStats[] =
    "                     ip 10.0.0.1 :                2                1                4      "
    "          3        9       10\n"
    "                                                  6                5                8      "
    "          7 11\n";

// The set statistics of `web`: the u64 at 36 + 8k holds 1000 + k.
const char kWebTable[] =
    "web:\n"
    "    in+pass   :             1001              1005\n"
    "    out+pass  :             1003              1007\n"
    "    in+block  :             1000              1004\n"
    "    out+block :             1002              1006\n"
    "    match     :             1008\n"
    "    nomatch   :             1009\n"
    "    uptime    :             1010\n"
    "\n";

// Without -a the sets come in the kernel's order, and a set without members still gets its braces.
// With -a the output is that set alone.
TEST(GetAddrSets, EverySetWithItsMembers) {
  FakeFirewall k = twoSets();
  LibraryOutcome r = getaddrsets(k, {});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(kWebMembers) + kEmptySet);

  r = getaddrsets(k, {"-a", "web"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, kWebMembers);
}

// The message depends on the first request that needs the set: the plain listing asks for its
// size, the table form looks for its statistics. A name of 36 characters would fill the kernel's
// name field with no room for a NUL, so the option is refused as invalid, not as unknown.
TEST(GetAddrSets, UnknownSetIsAFailure) {
  FakeFirewall k = twoSets();
  LibraryOutcome r = getaddrsets(k, {"-a", "nosuch"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR: failed to get size of addrset nosuch: no addrset\n");

  r = getaddrsets(k, {"-a", "nosuch", "-s", "table"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to find stats for address set nosuch\n");

  r = getaddrsets(k, {"-a", std::string(36, 'a')});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: invalid addrset name " + std::string(36, 'a') + "\n");
}

// A set whose members cannot be read is reported and the next one still
// listed, but the command fails: the listing is not whole.
TEST(GetAddrSets, SetThatCannotBeReadFailsTheListingOfTheOthers) {
  for (const char* stats : {"", "entry"}) {
    FakeFirewall k = twoSets();
    // Opcode 15 reads a set's members. The failure is set for the opcode and not for one set, yet
    // `empty` is listed without an error: it has no members to read. In the entry form no
    // statistics header appears either, since no statistics were printed.
    k.failOpcode[15] = FW_STATUS_KERNEL_UNSUPPORTED;
    std::vector<std::string> options;
    if (*stats != '\0') options = {"-s", stats};
    LibraryOutcome r = getaddrsets(k, options);
    EXPECT_EQ(r.rc, 1) << stats;
    EXPECT_EQ(r.out, kEmptySet) << stats;
    EXPECT_EQ(r.err, "ERROR: failed to get address of addrset web: kernel unsupported\n") << stats;
  }
}

// The message goes to stdout although the status is 1, so a caller has to look at the status and
// not at stderr.
TEST(GetAddrSets, NoSetsIsAFailure) {
  FakeFirewall none;
  LibraryOutcome r = getaddrsets(none, {});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "No address sets.\n");
}

TEST(GetAddrSets, EntryStatisticsUnderOneHeader) {
  FakeFirewall k = twoSets();
  LibraryOutcome r = getaddrsets(k, {"-s", "entry"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  // `sizeof` counts the terminating NUL of these arrays, hence the - 1 wherever one is used as a
  // length.
  ASSERT_EQ(r.out.substr(0, sizeof kStatsHeader - 1), kStatsHeader) << r.out;
  const std::string rest = r.out.substr(sizeof kStatsHeader - 1);
  EXPECT_EQ(rest.substr(0, 14), "addrset web {\n");
  // The output order is not the record order: pass is printed before drop, though drop is stored
  // first. With counter k at 1 + k, the packet columns 2, 1, 4, 3 are counters 1, 0, 3 and 2, and
  // the byte columns 6, 5, 8, 7 are counters 5, 4, 7 and 6.
  EXPECT_EQ(rest.substr(14, sizeof kFirstAddressStats - 1), kFirstAddressStats);
  // The search starts at 1 to step over the header already matched at 0.
  EXPECT_EQ(r.out.find(kStatsHeader, 1), std::string::npos) << "one header only";
  EXPECT_NE(rest.find("}\naddrset empty {\n}\n"), std::string::npos) << rest;
  // One recorded flag means one statistics request, made for `web`; the set without members needs
  // none. The 0 says that nothing is to be cleared.
  EXPECT_EQ(k.clearFlags, std::vector<uint32_t>{0});
}

// The three values give the same tables. Without -a they replace the member listing, so no
// "addrset " line may appear; with -a the table of the set is followed by its members.
TEST(GetAddrSets, TableValuesAreMatchedByTheirBeginning) {
  for (const char* value : {"table", "tables", "all"}) {
    FakeFirewall k = twoSets();
    LibraryOutcome r = getaddrsets(k, {"-s", value});
    EXPECT_EQ(r.rc, 0) << value;
    EXPECT_EQ(r.out.substr(0, sizeof kWebTable - 1), kWebTable) << value;
    EXPECT_NE(r.out.find("empty:\n"), std::string::npos) << value;
    EXPECT_EQ(r.out.find("addrset "), std::string::npos) << value;
  }
  FakeFirewall k = twoSets();
  LibraryOutcome r = getaddrsets(k, {"-s", "table", "-a", "web"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, std::string(kWebTable) + kWebMembers);
}

// A kernel that keeps no set statistics sends none: no record is made up
// for a set, each one says so.
TEST(GetAddrSets, TableWithoutStatisticsPrintsNoRecord) {
  FakeFirewall k = twoSets();
  k.statsOff = true;
  LibraryOutcome r = getaddrsets(k, {"-s", "table"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "there is no stats in addrset web.\nthere is no stats in addrset empty.\n");
}

// Statistics are cleared only after they were read, and only when asked.
TEST(GetAddrSets, ClearGoesWithTheStatisticsRequest) {
  // The clear flag travels in the statistics request itself, so reading and clearing are one call.
  // "-s clear" by itself makes no such request, and the run is a plain listing that clears
  // nothing.
  FakeFirewall k = twoSets();
  getaddrsets(k, {"-s", "entry", "-s", "clear"});
  EXPECT_EQ(k.clearFlags, std::vector<uint32_t>{1});

  // The fake kernel adds to this list in each run, so it is emptied before the next check.
  k.clearFlags.clear();
  LibraryOutcome r = getaddrsets(k, {"-s", "clear"});
  EXPECT_EQ(r.out, std::string(kWebMembers) + kEmptySet);
  EXPECT_TRUE(k.clearFlags.empty());

  getaddrsets(k, {"-s", "table", "-s", "clear"});
  EXPECT_EQ(k.clearFlags, std::vector<uint32_t>{1});
}

// Entries are matched to members by position, so one entry for two members cannot be assigned and
// fails the command before anything is printed. No entries at all is a different case: the set has
// no statistics, which is reported with status 0.
TEST(GetAddrSets, StatisticsThatDoNotMatchTheMembers) {
  FakeFirewall k = twoSets();
  k.addrsets[0].stats.pop_back();
  LibraryOutcome r = getaddrsets(k, {"-a", "web", "-s", "entry"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR: different size of addrset web detected\n");

  k.addrsets[0].stats.clear();
  r = getaddrsets(k, {"-a", "web", "-s", "entry"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "there is no stats in addrset web.\n}\n");
}

TEST(GetAddrSets, WidestAddressIsPrintedWhole) {
  FakeFirewall k;
  // A range of two IPv6 addresses with no group shortened: 39 characters each and a dash, 79 in
  // all. A buffer sized for a single address would cut it.
  k.addrsets = {FakeAddrSet{"v6", {records::widestIPv6Range()}, {}, {}}};
  LibraryOutcome r = getaddrsets(k, {"-a", "v6"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out,
            "addrset v6 {\n"
            "ip 1111:2222:3333:4444:5555:6666:7777:8888-1112:2223:3334:4445:5556:6667:7778:8889,\n"
            "}\n");
}

TEST(GetAddrSets, NamesThatFillTheirFieldAreCutAtIt) {
  FakeFirewall k;
  // The name takes all 36 bytes of its field, so printing has to stop at the field's width and
  // cannot wait for a NUL.
  k.addrsets = {FakeAddrSet{std::string(36, 's'), {}, {}, {}}};  // no NUL
  LibraryOutcome r = getaddrsets(k, {});
  EXPECT_EQ(r.out, "addrset " + std::string(36, 's') + " {\n}\n");
}

// A filter may use the sets of a store common to several filters. The command first asks the
// filter's own port whether it does, then sends the listing requests to the port id of all ff
// bytes. With -o they stay on the filter's port and the notice is not printed.
TEST(GetAddrSets, SharedStoreUnlessTheFilterIsKept) {
  const std::vector<LibraryPeer::Filter> filters = {
      {"nic-7-eth0-ostrel-sfw.2", "ostrel-sfw", "50 0a 6b 4f 2d 10 22 44-99 88 77 66 55 44 33 22",
       7}};
  const std::vector<std::string> words = {
      "qrelioctl", "getaddrsets", "-f", "nic-7-eth0-ostrel-sfw.2", "-a", "web"};
  FakeFirewall k = twoSets();
  k.shared = true;
  LibraryOutcome r = runAgainst(k, kGetAddrSetsRow, words, filters);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, std::string("addrset is shared for this filter\n") + kWebMembers);
  // A fatal check, because the two lines after it index the list.
  ASSERT_GE(r.portIds.size(), 2u);
  EXPECT_EQ(r.portIds[0], filters[0].vmUuid) << "the question goes to the filter's port";
  EXPECT_EQ(r.portIds[1], "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff");

  std::vector<std::string> kept = words;
  kept.push_back("-o");
  r = runAgainst(k, kGetAddrSetsRow, kept, filters);
  EXPECT_EQ(r.out, kWebMembers);
  ASSERT_GE(r.portIds.size(), 2u);
  EXPECT_EQ(r.portIds[1], filters[0].vmUuid);
}

// Without the answer whether the filter shares its sets, the sets listed
// might not be the ones in force: every form of the listing fails before
// printing any, unless -o asked for the filter's own.
TEST(GetAddrSets, SharedSettingThatCannotBeReadFailsTheListing) {
  const std::vector<std::vector<std::string>> forms = {{}, {"-a", "web"}, {"-s", "table"}};
  for (const auto& form : forms) {
    FakeFirewall k = twoSets();
    // Opcode 39 asks whether the filter shares its sets. With -o the answer has no bearing on the
    // listing, so the same failure must then leave status 0 and no message.
    k.failOpcode[39] = FW_STATUS_KERNEL_UNSUPPORTED;
    LibraryOutcome r = getaddrsets(k, form);
    const std::string name = form.empty() ? "" : form[0];
    EXPECT_EQ(r.rc, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "ERROR: failed to get shared addrset setting: kernel unsupported\n") << name;

    std::vector<std::string> kept = form;
    kept.push_back("-o");
    r = getaddrsets(k, kept);
    EXPECT_EQ(r.rc, 0) << name;
    EXPECT_EQ(r.err, "") << name;
  }
}

// Counts no request could carry get no room, whatever the memory.
TEST(GetAddrSets, CountsBeyondOneRequestAreRefused) {
  struct Case {
    uint16_t opcode;
    std::vector<std::string> options;
    std::string err;
  };
  const std::vector<Case> cases = {
      {14, {"-a", "web"}, "ERROR: no memory for addrset web\n"},
      {18, {}, "ERROR: no memory for getting -1 addrsets\n"},
      {18, {"-s", "table"}, "ERROR: no memory for getting -1 addrset stats\n"},
  };
  for (const Case& c : cases) {
    FakeFirewall k = twoSets();
    k.countAnswer[c.opcode] = UINT32_MAX;
    LibraryOutcome r = getaddrsets(k, c.options);
    EXPECT_EQ(r.rc, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// The row is run directly, as the missing -f has to be noticed before any kernel is needed. The
// error goes to stderr and the usage text to stdout, of which the first line, 26 characters with
// its newline, is compared.
TEST(GetAddrSets, FilterIsRequired) {
  FakeFirewall k;
  Args args({"qrelioctl", "getaddrsets", "-a", "web"});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(kGetAddrSetsRow.run(args.argc(), args.argv()), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: filter is missing.\n");
  EXPECT_EQ(out.substr(0, 26), "Get addrsets of a filter.\n");
}

}  // namespace
