/*
 * Exercises the service instance and profile store through StoreFixture, then the C entry points
 * built on it. The store tests follow one path: text entries are loaded, apply sends device
 * requests and settles ports and profiles, and save writes files that a second store loads back. A
 * load changes the store's maps at once, while removals wait for an apply, so many tests check the
 * state between the two. Failures surface either as a returned TarnStatus or as a thrown
 * CQrelTarnException with a numeric code, and the tests pin down which one a caller gets. The file
 * tests work in temporary directories and compare contents and listings, so a leftover temporary
 * file counts as a failure.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "../support/AnotherUser.h"
#include "../support/LogCapture.h"
#include "ServiceTest.h"
#include "service/TarnKernelRecords.h"
#include "services/QrelFWContainerService.h"

namespace QrelTarn::testing {
namespace {

// Joins both listings into one text that serves as a snapshot: two equal texts mean that nothing a
// listing shows has changed, across a refused load or a save and reload.
std::string Printed(const CQrelTarnProtoBuf& store) {
  std::string text;
  store.printInstances(CollectText, &text);
  store.printProfileSets(CollectText, &text);
  return text;
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the exception family into a number for comparison. A status that the action returns is
// dropped, so 0 means only that nothing was thrown; exceptions of other types pass through.
int Code(const std::function<void()>& action) {
  try {
    action();
  } catch (const CQrelTarnException& e) {
    return e.getCode();
  }
  return 0;
}

TEST(TarnStore, InstancesApplyDeleteAndRetryARefusedDelete) {
  StoreFixture f;
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-b", 2) + InstanceEntry("si-a", 3)), 0u);
  EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_INSTANCE_SET, nullptr), TarnStatus::Ok);
  // One request for each instance, in a single apply.
  ASSERT_EQ(f.device.requests(), (std::vector<uint32_t>{kReqApplyInstance, kReqApplyInstance}));
  // si-b was loaded first, yet the first request carries si-a: instances go out in id order, not
  // in load order.
  EXPECT_EQ(ByteOrder::LE::getText(f.device.host.calls[0].block.data(), 0, 32), "si-a");

  // si-b left out: deleted at the next apply; a refused delete keeps it marked.
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 3)), 0u);
  // Refuses deletes only, so si-a can still be applied while the delete of si-b fails.
  f.device.refuse = [](const Platform::DeviceCall& c) { return c.request == kReqDeleteInstance; };
  EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_INSTANCE_SET, nullptr), TarnStatus::KernelRefused);
  ASSERT_EQ(f.store.instances().count("si-b"), 1u);
  // The entry has to survive the refusal, since its mark is what makes the next apply try the
  // delete again.
  EXPECT_TRUE(f.store.instances().at("si-b")->deleted);
  f.device.refuse = nullptr;
  EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_INSTANCE_SET, nullptr), TarnStatus::Ok);
  EXPECT_EQ(f.store.instances().count("si-b"), 0u);
  // Two delete requests: the refused one and the retry that went through.
  EXPECT_EQ(f.device.calls(kReqDeleteInstance).size(), 2u);

  // An instance whose id does not fit is refused and nothing is sent for it.
  const size_t sent = f.device.host.calls.size();
  // The long id has 32 characters, as many as the id text read above has bytes. It also sorts
  // before si-a, so it is met first.
  ASSERT_EQ(
      LoadInstances(f.store, InstanceEntry("si-a", 3) + InstanceEntry(std::string(32, 'i'), 1)),
      0u);
  EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_INSTANCE_SET, nullptr), TarnStatus::InvalidInput);
  // The one extra request is for si-a: a bad instance makes the result InvalidInput but does not
  // stop the ones after it.
  EXPECT_EQ(f.device.host.calls.size(), sent + 1);
}

TEST(TarnStore, ProfileSetImportEdgeCases) {
  const std::string vnic1 = "00112233-4455-6677-8899-aabbccddeeff.001";
  // One load into the shared store, optionally followed by an apply, and the ids expected
  // afterwards. The expected lists are in id order because they are compared with the keys of the
  // store's maps.
  struct Step {
    const char* what;
    std::string set, entries;
    bool apply;
    std::vector<std::string> profiles, ports, pending;
  };
  // The steps build on each other, so their order matters. Take set-2: it is first bound to vnic1,
  // then its first profile names kVnic0. Both ports are then pending, the new one to be set up and
  // the old one to be dropped, and vnic1 leaves the port list only at the next apply. Emptying
  // set-1 later removes sp-a and sp-b at the apply, but kVnic0 stays because set-2 still binds it.
  const std::vector<Step> steps = {
      {"two sets before one apply",
       "set-1",
       ProfileEntry("sp-a", "si-a", 1, {kVnic0}) + ProfileEntry("sp-b", "si-a", 1),
       false,
       {"sp-a", "sp-b"},
       {kVnic0},
       {kVnic0}},
      {"",
       "set-2",
       ProfileEntry("sp-c", "si-a", 1, {vnic1}),
       true,
       {"sp-a", "sp-b", "sp-c"},
       {kVnic0, vnic1},
       {}},
      {"the same set twice keeps one entry each",
       "set-2",
       ProfileEntry("sp-c", "si-a", 1, {vnic1}),
       true,
       {"sp-a", "sp-b", "sp-c"},
       {kVnic0, vnic1},
       {}},
      {"only the first profile's binding counts: vnic1 goes stale",
       "set-2",
       ProfileEntry("sp-c", "si-a", 1, {kVnic0}) + ProfileEntry("sp-d", "si-a", 1, {vnic1}),
       false,
       {"sp-a", "sp-b", "sp-c", "sp-d"},
       {kVnic0, vnic1},
       {kVnic0, vnic1}},
      {"",
       "set-2",
       ProfileEntry("sp-c", "si-a", 1, {kVnic0}) + ProfileEntry("sp-d", "si-a", 1),
       true,
       {"sp-a", "sp-b", "sp-c", "sp-d"},
       {kVnic0},
       {}},
      {"a set without profiles withdraws it",
       "set-1",
       "",
       false,
       {"sp-a", "sp-b", "sp-c", "sp-d"},
       {kVnic0},
       {kVnic0}},
      {"", "set-1", "", true, {"sp-c", "sp-d"}, {kVnic0}, {}},
      {"apply with nothing pending still drops unreferenced profiles",
       "set-2",
       "",
       true,
       {},
       {},
       {}},
  };
  StoreFixture f;
  CallbackLog log;
  gCallbackLog = &log;
  const TarnFilterCfgParams_t params = FilterParams("");
  for (const Step& step : steps) {
    // The std::string in the middle is needed: two character pointers cannot be added.
    SCOPED_TRACE(step.what + std::string(" ") + step.set);
    ASSERT_EQ(LoadProfileSet(f.store, step.set, step.entries), 0u);
    // Steps without an apply show what a load does by itself: new profiles and ports appear at
    // once, while stale ones are still listed.
    if (step.apply) {
      EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &params), TarnStatus::Ok);
    }
    std::vector<std::string> profiles, ports, pending;
    for (const auto& [id, p] : f.store.profiles()) profiles.push_back(id);
    for (const auto& [id, p] : f.store.ports()) ports.push_back(id);
    for (const auto& [id, p] : f.store.pendingPorts()) pending.push_back(id);
    EXPECT_EQ(profiles, step.profiles);
    EXPECT_EQ(ports, step.ports);
    EXPECT_EQ(pending, step.pending);
    // A set loaded without profiles leaves the set map at the load, before any apply, although its
    // profiles stay until then.
    EXPECT_EQ(f.store.profileSets().count(step.set), step.entries.empty() ? 0u : 1u);
  }
  // The global holds the address of a local object, so it must be cleared before that object goes
  // out of scope.
  gCallbackLog = nullptr;
}

// A profile entry with one ruleset of the given id, bound to vNIC 0.
std::string ProfileWithRuleSet(const std::string& id, const std::string& ruleSet) {
  return "serviceProfiles { id: '" + id +
         "' name: 'n' generationNumber: 1 serviceInstanceId: 'si'" +
         " slotNum: 0 binding { switchPort { vnicUuid: '" + kVnic0 + "' } }" +
         " ruleSets { action: REPLACE id: '" + ruleSet + "' name: 'r' generationNumber: 1 } }";
}

// A set that lists one profile twice is refused whole, whether the profile
// is new or loaded already: the second entry would be taken as an update of
// the first.  The store, its pending ports and the container service stay
// as they were.
TEST(TarnStore, AProfileListedTwiceRefusesTheSet) {
  // The third case puts a loaded profile between the two copies, so a check that compares only
  // neighbouring entries would miss the duplicate.
  const struct {
    const char* what;
    std::string entries;
    const char* refusal;
  } cases[] = {
      {"a new profile", ProfileWithRuleSet("sp-b", "rs-b") + ProfileWithRuleSet("sp-b", "rs-c"),
       "Invalid SP set with duplicate SP : sp-b"},
      {"a loaded profile", ProfileWithRuleSet("sp-a", "rs-b") + ProfileWithRuleSet("sp-a", "rs-c"),
       "Invalid SP set with duplicate SP : sp-a"},
      {"apart",
       ProfileWithRuleSet("sp-b", "rs-b") + ProfileWithRuleSet("sp-a", "rs-c") +
           ProfileWithRuleSet("sp-b", "rs-d"),
       "Invalid SP set with duplicate SP : sp-b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::CQrelFWContainerService::getInstance()->resetForTest();
    StoreFixture f;
    const TarnFilterCfgParams_t params = FilterParams("");
    CallbackLog callbacks;
    gCallbackLog = &callbacks;
    ASSERT_EQ(LoadProfileSet(f.store, "set-1", ProfileWithRuleSet("sp-a", "rs-a")), 0u);
    ASSERT_EQ(f.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &params), TarnStatus::Ok);
    // Both snapshots are taken after a completed apply. Nothing is then outstanding, and any
    // difference or request seen later can come only from the refused set.
    const std::string before = Printed(f.store);
    const size_t sent = f.device.host.calls.size();
    // A well-formed container set travels in the same message. It shows that the duplicate is
    // found before the containers are handed to the container service.
    const std::string container =
        " containerSet { action: REPLACE id: 'cs-dup' container { type: IPSET action: REPLACE"
        " id: 'c' generationNumber: 1 address: '10.0.0.1' } }";

    // Code() would give the number only; the text is checked too because it names the duplicated
    // profile.
    try {
      LoadProfileSet(f.store, "set-2", c.entries + container);
      // Reached only when the load returns normally, which would otherwise let the test pass
      // without checking a refusal.
      ADD_FAILURE() << "loaded";
    } catch (const CQrelTarnException& e) {
      EXPECT_EQ(e.getCode(), 2);
      EXPECT_STREQ(e.what(), c.refusal);
    }
    EXPECT_EQ(Printed(f.store), before);
    EXPECT_TRUE(f.store.pendingPorts().empty());
    // In the second and third cases sp-a comes with other rulesets, so an entry taken over before
    // the duplicate was noticed would replace rs-a here.
    EXPECT_EQ(f.store.profiles().at("sp-a")->ruleSetIds(), std::vector<std::string>{"rs-a"});
    EXPECT_NE(::CQrelFWContainerService::getInstance()->name(), "cs-dup");
    // An apply after the refusal succeeds and has nothing to do, which shows that no half-loaded
    // state was left waiting.
    EXPECT_EQ(f.store.apply(TARN_CFG_SERVICE_PROFILE_SET, &params), TarnStatus::Ok);
    EXPECT_EQ(f.device.host.calls.size(), sent) << "nothing sent";
    gCallbackLog = nullptr;
  }
  ::CQrelFWContainerService::getInstance()->resetForTest();
}

// The import names the set's profiles before it makes them, and a profile is
// made, or updated, from rulesets converted once.
TEST(TarnStore, ImportNamesTheSetBeforeItsProfilesAndConvertsEachRuleSetOnce) {
  // The created and updated lines compared below are debug lines under tarn, so they appear only
  // with the level raised.
  QrelFirewall::testing::ScopedLevel tarn(QrelFirewall::FW_LOG_TARN, 1);
  QrelFirewall::testing::ScopedLevel protobuf(QrelFirewall::FW_LOG_PROTOBUF, 1);
  StoreFixture f;
  // The second pass loads the same text into the same store, so the profile exists by then and is
  // updated instead of made.
  const struct {
    const char* what;
    bool made;
  } loads[] = {{"first load", true}, {"same set again", false}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.what);
    // A new capture for each pass starts the conversion count and the line list from nothing.
    QrelFirewall::testing::LogCapture log;
    ASSERT_EQ(LoadProfileSet(f.store, "set-1", ProfileWithRuleSet("sp-a", "rs-a")), 0u);
    const std::string named = "[INFO] Service Profiles included in ProfileSet [set-1] : [sp-a ]\n";
    const std::string made = "[DEBUG(tarn)] SP: sp-a created with RS rs-a \n";
    const std::string updated = "[DEBUG(tarn)] Updating SP sp-a\n";
    std::vector<std::string> lines;
    size_t conversions = 0;
    for (const std::string& line : log.lines()) {
      // The ruleset in the entry has no rules, so each conversion logs this fragment once. A
      // profile that converted its rulesets again on being made or updated would bring the count
      // to 2.
      if (line.find("ruleset has 0 rules") != std::string::npos) ++conversions;
      // Kept in log order, so the comparison below checks the sequence as well as the presence of
      // the lines, and a created line in the second pass fails it.
      if (line == named || line == made || line == updated) lines.push_back(line);
    }
    EXPECT_EQ(conversions, 1u);
    EXPECT_EQ(lines, (std::vector<std::string>{named, load.made ? made : updated}));
  }
}

TEST(TarnStore, ASlotChangeReachesEveryPort) {
  StoreFixture f;
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2)), 0u);
  ASSERT_EQ(LoadProfileSet(f.store, "set", ProfileEntry("sp-a", "si-a", 1, {kVnic0})), 0u);
  // The profile entry reaches its slot through the instance it names: si-a was loaded with slot 2.
  EXPECT_EQ(f.store.ports().at(kVnic0)->profiles().at("sp-a").slot, 2);
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 4)), 0u);
  // There is no apply in between: loading the instance again with slot 4 updates the ports that
  // already hold its profile.
  EXPECT_EQ(f.store.ports().at(kVnic0)->profiles().at("sp-a").slot, 4);
  ASSERT_EQ(LoadInstances(f.store, ""), 0u);
  EXPECT_EQ(f.store.getInstanceSlot("si-a"), 4);  // marked, not yet deleted
  // An unknown instance gives slot 0 and an unknown profile a null pointer; neither lookup throws.
  EXPECT_EQ(f.store.getInstanceSlot("unknown"), 0);
  EXPECT_EQ(f.store.getProfile("unknown"), nullptr);
}

TEST(TarnStore, SavedFilesLoadBackAsTheyWere) {
  TempDir dir;
  // The path given to the fixture is where the profiles go when a profile set is saved. The path
  // passed to save receives only the sets.
  StoreFixture f(dir / "qrel_SP.dat");
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2) + InstanceEntry("si-b", 3)), 0u);
  ASSERT_EQ(
      LoadProfileSet(f.store, "set-1",
                     ProfileEntry("sp-a", "si-a", 5, {kVnic0}) + ProfileEntry("sp-b", "si-b", 0)),
      0u);
  ASSERT_EQ(f.store.save(TARN_CFG_SERVICE_INSTANCE_SET, (dir / "si.dat").c_str()), TarnStatus::Ok);
  ASSERT_EQ(f.store.save(TARN_CFG_SERVICE_PROFILE_SET, (dir / "sps.dat").c_str()), TarnStatus::Ok);
  // Masking with perms::all leaves out the set-id and sticky bits, so the comparison demands
  // exactly mode 0600.
  EXPECT_EQ(std::filesystem::status(dir / "si.dat").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Independent check: the instance file is one whole message; each framed
  // record is a message of its own.
  tarn::ServiceInstanceSet set;
  ASSERT_TRUE(set.ParseFromString(ReadFile(dir / "si.dat")));
  EXPECT_EQ(set.serviceinstances_size(), 2);

  StoreFixture g;
  // Profiles are loaded before the sets because a stored set refers to its profiles by id.
  EXPECT_EQ(g.store.loadFile(TARN_CFG_PROFILE_FILE, (dir / "qrel_SP.dat").c_str()), TarnStatus::Ok);
  EXPECT_EQ(g.store.loadFile(TARN_CFG_SERVICE_INSTANCE_SET, (dir / "si.dat").c_str()),
            TarnStatus::Ok);
  EXPECT_EQ(g.store.loadFile(TARN_CFG_PROFILE_SET_FILE, (dir / "sps.dat").c_str()), TarnStatus::Ok);
  EXPECT_EQ(Printed(g.store), Printed(f.store));

  // Nothing held any more: a second save of either kind has nothing to write.
  const std::string before = ReadFile(dir / "si.dat");
  // Counts the directory's entries, which is enough to notice a file that was added under an
  // unexpected name.
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(dir.path),
                         std::filesystem::directory_iterator());
  };
  const auto entriesBefore = entries();
  EXPECT_EQ(f.store.save(TARN_CFG_SERVICE_INSTANCE_SET, (dir / "si.dat").c_str()),
            TarnStatus::SaveFailed);
  EXPECT_EQ(ReadFile(dir / "si.dat"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "si.dat.tmp"));
  EXPECT_EQ(entries(), entriesBefore);  // no temporary file of any name
  EXPECT_EQ(f.store.save(TARN_CFG_CONTAINER_SET, (dir / "x").c_str()), TarnStatus::Ok);
  // A profile file that cannot be written fails the profile-set save.
  StoreFixture h("/nonexistent/dir/qrel_SP.dat");
  EXPECT_EQ(h.store.save(TARN_CFG_SERVICE_PROFILE_SET, (dir / "sps2.dat").c_str()),
            TarnStatus::SaveFailed);

  // Loading the instance file twice: the duplicate fails, the first load stays.
  EXPECT_EQ(Code([&] { g.store.loadFile(1, (dir / "si.dat").c_str()); }), 2);
  EXPECT_EQ(g.store.instances().size(), 2u);
}

// A store holding a profile set of a dozen profiles: the profile file is
// the larger of the two the save writes.
void LoadDozenProfiles(StoreFixture& f) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(LoadInstances(f.store, InstanceEntry("si-a", 2)), 0u);
  std::string entries;
  // The ids run from sp-0 to sp-11. Each adds a whole record to the profile file but only an id to
  // the set file.
  for (int i = 0; i < 12; ++i) entries += ProfileEntry("sp-" + std::to_string(i), "si-a", i);
  ASSERT_EQ(LoadProfileSet(f.store, "set-1", entries), 0u);
}

void WriteText(const std::string& path, const std::string& text) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be read straight away.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives plain names without their directory. The set removes the dependence on the order in which
// the file system lists them.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename());
  return names;
}

TEST(TarnStore, AProfileSetSaveReplacesBothFilesOrNeither) {
  // The two files' sizes, for a file-size limit between them.
  TempDir measure;
  StoreFixture m(measure / "qrel_SP.dat");
  LoadDozenProfiles(m);
  ASSERT_EQ(m.store.save(TARN_CFG_SERVICE_PROFILE_SET, (measure / "sps.dat").c_str()),
            TarnStatus::Ok);
  const auto setsSize = std::filesystem::file_size(measure / "sps.dat");
  const auto profilesSize = std::filesystem::file_size(measure / "qrel_SP.dat");
  // The extra 1 keeps the rounded midpoint strictly between the sizes. Sizes of 100 and 102 give a
  // limit of 101, whereas 100 and 101 would round down to 100.
  ASSERT_GT(profilesSize, setsSize + 1);
  const rlim_t between = static_cast<rlim_t>((setsSize + profilesSize) / 2);

  TempDir dir;
  const std::string sets = dir / "sps.dat";
  {
    SCOPED_TRACE("the profile file's name holds a directory");
    // A file cannot be renamed over a directory, so the profile file can never take this name, and
    // the set file must then be left alone too.
    std::filesystem::create_directory(dir / "sp-dir");
    WriteText(sets, "old sets");
    StoreFixture f(dir / "sp-dir");
    LoadDozenProfiles(f);
    EXPECT_EQ(f.store.save(TARN_CFG_SERVICE_PROFILE_SET, sets.c_str()), TarnStatus::SaveFailed);
    EXPECT_EQ(ReadFile(sets), "old sets");
    EXPECT_EQ(Listing(dir.path), (std::set<std::string>{"sps.dat", "sp-dir"}));
    // Removed so that the exact listing in the next block holds only that block's files.
    std::filesystem::remove_all(dir / "sp-dir");
  }
  {
    SCOPED_TRACE("writing the profile file fails: it would pass the file-size limit");
    WriteText(dir / "qrel_SP.dat", "old profiles");
    StoreFixture f(dir / "qrel_SP.dat");
    LoadDozenProfiles(f);
    // A lowered limit applies to the whole process and an ordinary user cannot raise the hard
    // limit again, so the save runs in a child.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Going past the limit raises SIGXFSZ, which kills the process by default. Ignored, it makes
    // the write fail with an error that the save can report. The child leaves through _exit so
    // that it runs none of the test program's own shutdown, and its exit code carries the result.
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limit are the same. The set file fits below it and the profile file does
      // not, so the failure strikes only one of the pair.
      const rlimit limit{between, between};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::_exit(f.store.save(TARN_CFG_SERVICE_PROFILE_SET, sets.c_str()) == TarnStatus::SaveFailed
                  ? 0
                  : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "reported as saved";
    EXPECT_EQ(ReadFile(sets), "old sets");
    EXPECT_EQ(ReadFile(dir / "qrel_SP.dat"), "old profiles");
    EXPECT_EQ(Listing(dir.path), (std::set<std::string>{"sps.dat", "qrel_SP.dat"}));
  }
  // The rest needs a second user. Where that is not possible the test ends here as passed, so
  // checks that do not need one belong above this line.
  if (!QrelFirewall::testing::canActAsAnotherUser()) return;
  // One file in a directory the saving user may write, the other in a
  // shared one, over a file they may write but not replace: whichever it
  // is, neither is replaced.
  for (const bool setsShared : {false, true}) {
    SCOPED_TRACE(setsShared ? "another user's profile-set file, in a sticky directory"
                            : "another user's profile file, in a sticky directory");
    const std::string own = dir / "own";
    const std::string shared = dir / "shared";
    // The second pass swaps the two roles, so both directories are made afresh.
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(shared);
    std::filesystem::create_directory(own);
    std::filesystem::create_directory(shared);
    // The other user needs search permission on the parent to reach either directory.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    // With the sticky bit, anyone may create files here, but only the file's owner, the
    // directory's owner or a privileged user may rename over or remove one.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string setsPath = (setsShared ? shared : own) + "/sps.dat";
    const std::string profiles = (setsShared ? own : shared) + "/qrel_SP.dat";
    // The file in the sticky directory, whichever of the two it is in this pass.
    const std::string others = setsShared ? setsPath : profiles;
    WriteText(setsPath, "old sets");
    WriteText(profiles, "old profiles");
    // Writable by everyone, so the refusal comes from replacing the file and not from opening it.
    ASSERT_EQ(::chmod(others.c_str(), 0666), 0);
    // The store is filled by the current user; only the save itself runs as the other one.
    StoreFixture f(profiles);
    LoadDozenProfiles(f);
    const auto run = QrelFirewall::testing::runAsAnotherUser([&] {
      return f.store.save(TARN_CFG_SERVICE_PROFILE_SET, setsPath.c_str()) == TarnStatus::SaveFailed;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_TRUE(run.result) << "reported as saved";
    EXPECT_EQ(ReadFile(setsPath), "old sets");
    EXPECT_EQ(ReadFile(profiles), "old profiles");
    // EPERM is what a rename over another user's file in a sticky directory gives, so the log line
    // ties the failure to that step.
    EXPECT_NE(run.log.find(" to " + others + ": " + std::strerror(EPERM) + "\n"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("[WARN] files saved together: " + setsPath + " is as it was, " +
                           profiles + " is as it was\n"),
              std::string::npos)
        << run.log;
    // The failed save must clean up in both directories: each holds its original file and nothing
    // else.
    EXPECT_EQ(Listing(shared), std::set<std::string>{setsShared ? "sps.dat" : "qrel_SP.dat"});
    EXPECT_EQ(Listing(own), std::set<std::string>{setsShared ? "qrel_SP.dat" : "sps.dat"});
  }
}

TEST(TarnStore, FramedFilesEndOnlyAtACleanEnd) {
  TempDir dir;
  std::string framed;
  for (const char* id : {"sp-a", "sp-b"}) {
    const std::string msg = Encoded<tarn::ServiceProfileNormalized>(
        std::string("id: '") + id + "' name: 'n' generationNumber: 1 serviceInstanceId: 'si'");
    // Each record is preceded by its length as a varint. Below 128 that is a single byte holding
    // the number itself, which is why a plain cast is enough for these short messages.
    framed += static_cast<char>(msg.size()) + msg;
  }
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    size_t loaded;
  };
  // Records read before the damage stay loaded. Without its last byte the file still yields sp-a,
  // but sp-b is one byte short of its length, hence code 2 with 1 loaded. The added 0x85 has its
  // continuation bit set, so a further length byte is expected and missing after two good records.
  // In the next case a length of 5 is followed by one byte.
  const Case cases[] = {
      {"whole", framed, 0, 2},
      {"empty", "", 0, 0},
      {"record cut short", framed.substr(0, framed.size() - 1), 2, 1},
      {"length cut short", framed + "\x85", 2, 2},
      {"length past the end", std::string("\x05\x0a", 2), 2, 0},
      {"record that does not parse", std::string("\x02\xff\xff", 3), 2, 0},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "sp.dat", std::ios::binary) << c.bytes;
    StoreFixture f;
    // A fresh store for each case, so the count below covers this file alone.
    EXPECT_EQ(Code([&] { f.store.loadFile(TARN_CFG_PROFILE_FILE, (dir / "sp.dat").c_str()); }),
              c.code)
        << c.what;
    EXPECT_EQ(f.store.profiles().size(), c.loaded) << c.what;
  }
  StoreFixture f;
  EXPECT_EQ(Code([&] { f.store.loadFile(TARN_CFG_PROFILE_FILE, (dir / "none").c_str()); }), 12);
  // The same missing file raises no exception here: the type is turned down before the file is
  // opened.
  EXPECT_EQ(f.store.loadFile(TARN_CFG_CONTAINER_SET, (dir / "none").c_str()),
            TarnStatus::InvalidInput);
  // Sets and profiles have file types of their own; the type used for loading data from memory is
  // not accepted for a file.
  EXPECT_EQ(f.store.loadFile(TARN_CFG_SERVICE_PROFILE_SET, "x"), TarnStatus::Unsupported);
}

// A profile file from an earlier build, whose first record has two
// rulesets: every record and the set naming them load, the record keeps its
// last ruleset, and a save writes that one.
TEST(TarnStore, AStoredProfileWithTwoRuleSetsNoLongerStopsTheFile) {
  TempDir dir;
  // Builds a file of length-prefixed records, of sets or of single profiles depending on the flag.
  // It writes one length byte, so every record must stay below 128 bytes.
  auto framed = [](const std::vector<std::string>& texts, bool sets) {
    std::string out;
    for (const std::string& text : texts) {
      const std::string msg = sets ? Encoded<tarn::ServiceProfileSetNormalized>(text)
                                   : Encoded<tarn::ServiceProfileNormalized>(text);
      out += static_cast<char>(msg.size()) + msg;
    }
    return out;
  };
  // Left open on purpose: each use below adds the quoted id and the closing brace.
  const std::string ruleSet = " ruleSets { action: REPLACE name: 'r' generationNumber: 1 id: ";
  std::ofstream(dir / "sp.dat", std::ios::binary) << framed(
      {"id: 'sp-a' name: 'n' generationNumber: 1 serviceInstanceId: 'si'" + ruleSet + "'rs-1' }" +
           ruleSet + "'rs-2' }",
       "id: 'sp-b' name: 'n' generationNumber: 1 serviceInstanceId: 'si'",
       "id: 'sp-c' name: 'n' generationNumber: 1 serviceInstanceId: 'si'" + ruleSet + "'rs-c' }"},
      false);
  std::ofstream(dir / "sps.dat", std::ios::binary)
      << framed({"action: CREATE id: 'set-1' generationNumber: 1 profileIds: 'sp-a' "
                 "profileIds: 'sp-b' profileIds: 'sp-c' binding { switchPort { vnicUuid: '" +
                 std::string(kVnic0) + "' } }"},
                true);
  // Saves go to another name, so the hand-made input file is not overwritten.
  StoreFixture f(dir / "saved-sp.dat");
  ASSERT_EQ(f.store.loadFile(TARN_CFG_PROFILE_FILE, (dir / "sp.dat").c_str()), TarnStatus::Ok);
  ASSERT_EQ(f.store.loadFile(TARN_CFG_PROFILE_SET_FILE, (dir / "sps.dat").c_str()), TarnStatus::Ok);
  ASSERT_EQ(f.store.profiles().size(), 3u);
  EXPECT_EQ(f.store.profiles().at("sp-a")->ruleSetIds(), std::vector<std::string>{"rs-2"});
  EXPECT_EQ(f.store.profiles().at("sp-c")->ruleSetIds(), std::vector<std::string>{"rs-c"});
  EXPECT_EQ(f.store.profileSets().count("set-1"), 1u);
  EXPECT_EQ(f.store.ports().count(kVnic0), 1u);

  ASSERT_EQ(f.store.save(TARN_CFG_SERVICE_PROFILE_SET, (dir / "saved-sps.dat").c_str()),
            TarnStatus::Ok);
  const std::string saved = ReadFile(dir / "saved-sp.dat");
  // Reads the first record by hand, independently of the store's loader.
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(saved.data()),
                                            static_cast<int>(saved.size()));
  uint32_t length = 0;
  ASSERT_TRUE(in.ReadVarint32(&length));
  // Without this limit the parse would run past the first record into the length and bytes of the
  // next one.
  const auto limit = in.PushLimit(static_cast<int>(length));
  tarn::ServiceProfileNormalized first;
  ASSERT_TRUE(first.ParseFromCodedStream(&in));
  in.PopLimit(limit);
  // Profiles are written in id order, so sp-a comes first.
  EXPECT_EQ(first.id(), "sp-a");
  ASSERT_EQ(first.rulesets_size(), 1);
  EXPECT_EQ(first.rulesets(0).id(), "rs-2");
}

TEST(TarnStore, DataThatDoesNotParseIsReleased) {
  StoreFixture f;
  // A single byte that starts a field whose length and contents are missing, so the message is
  // incomplete.
  EXPECT_EQ(Code([&] { f.store.loadData(TARN_CFG_SERVICE_INSTANCE_SET, "\x0a", 1); }), 2);
  // A failed parse must not leave a half-read set that a later save would take as held.
  EXPECT_FALSE(f.store.holdsInstanceSet());
  EXPECT_EQ(Code([&] { f.store.loadData(TARN_CFG_SERVICE_PROFILE_SET, "\xff", 1); }), 2);
  // An unsuitable type is returned as a status, whereas unreadable data of a suitable type is
  // thrown.
  EXPECT_EQ(f.store.loadData(TARN_CFG_CONTAINER_SET, "x", 1), TarnStatus::InvalidInput);
  EXPECT_EQ(f.store.apply(TARN_CFG_CONTAINER_SET, nullptr), TarnStatus::Failed)
      << "no container set held";
  EXPECT_EQ(f.store.getStaleProfiles(nullptr, nullptr), TarnStatus::MissingArgument);
  EXPECT_EQ(f.store.getStaleVnics(nullptr, nullptr), TarnStatus::MissingArgument);
}

TEST(TarnEntryPoints, ArgumentsTypesAndTheExceptionFamily) {
  // Null pointers give 1 here, and so does a length of zero with a valid pointer.
  EXPECT_EQ(QrelTarn_LoadConfigFile(1, nullptr), 1u);
  EXPECT_EQ(QrelTarn_PrintConfig(1, nullptr, nullptr), 1u);
  EXPECT_EQ(QrelTarn_LoadConfigData(1, nullptr, 4), 1u);
  EXPECT_EQ(QrelTarn_LoadConfigData(1, "x", 0), 1u);
  EXPECT_EQ(QrelTarn_SaveConfig(TARN_CFG_CONTAINER_SET), 0u);
  // Types that cannot be saved give 7, unlike the container set, whose save succeeds with nothing
  // to write.
  EXPECT_EQ(QrelTarn_SaveConfig(4), 7u);
  EXPECT_EQ(QrelTarn_SaveConfig(0), 7u);
  // No firewall device here: the store cannot be made (or, made, cannot
  // open the file): 12 either way.
  EXPECT_EQ(QrelTarn_LoadConfigFile(1, "/nonexistent/si.dat"), 12u);

  // A handler for std::exception does not see this family.
  bool sawStd = false, sawOwn = false;
  // Two nested blocks tell the families apart: if the thrown type derived from std::exception, the
  // inner handler would take it and the outer would never run. Callers therefore have to catch
  // CQrelTarnException itself.
  try {
    try {
      throw CInvalidInputDataException("x");
    } catch (const std::exception&) {
      sawStd = true;
    }
  } catch (const CQrelTarnException& e) {
    sawOwn = e.getCode() == 2;
  }
  EXPECT_FALSE(sawStd);
  EXPECT_TRUE(sawOwn);
  // The code is 12 whatever the second argument is; that number goes into the text only.
  EXPECT_EQ(CCannotOpenDevException("/dev/qrel", 2).getCode(), 12);
  EXPECT_STREQ(CCannotOpenDevException("/dev/qrel", 2).what(), "cannot open device /dev/qrel: 2");
  EXPECT_STREQ(CCannotOpenFileException("t", "f").what(), "t : f");
  // The default code equals TarnStatus::Unknown, just as 2 and 12 match InvalidInput and
  // Unavailable.
  EXPECT_EQ(CQrelTarnException().getCode(), 5);
}

}  // namespace
}  // namespace QrelTarn::testing

namespace QrelTarn::testing {
namespace {

// The store's statuses reach the entry points' callers as these numbers.
TEST(TarnEntryPoints, StatusNumbersAreFixed) {
  // The list goes from 8 straight to 10, so the values cannot be derived from position and a new
  // status must not shift the existing ones.
  const std::pair<TarnStatus, uint32_t> numbers[] = {
      {TarnStatus::Ok, 0},         {TarnStatus::MissingArgument, 1}, {TarnStatus::InvalidInput, 2},
      {TarnStatus::Failed, 3},     {TarnStatus::BufferTooSmall, 4},  {TarnStatus::Unknown, 5},
      {TarnStatus::SaveFailed, 6}, {TarnStatus::Unsupported, 7},     {TarnStatus::KernelRefused, 8},
      {TarnStatus::NotFound, 10},  {TarnStatus::FilterRefused, 11},  {TarnStatus::Unavailable, 12},
  };
  for (const auto& [status, number] : numbers) EXPECT_EQ(TarnCode(status), number);
}

TEST(TarnEntryPoints, ContextToBinary) {
  PBContext_t context{};
  context.cfgType = QREL_CFG_SERVICE_PROFILE_SET;
  context.generationNumber = 77;
  // Negative, to show that the sign survives the encoding.
  context.status = -3;
  std::snprintf(context.id, sizeof context.id, "%s", "set-1");
  std::snprintf(context.hostId, sizeof context.hostId, "%s", "host-9");
  uint32_t length = 0;
  // The filler makes written bytes distinguishable from untouched ones, and only the first length
  // bytes are parsed below.
  std::vector<uint8_t> buffer(256, 0xee);
  ASSERT_EQ(QrelTarn_ContextToBinary(&context, buffer.data(), 256, &length), 0u);
  tarn::Response response;
  ASSERT_TRUE(response.ParseFromArray(buffer.data(), static_cast<int>(length)));
  EXPECT_EQ(response.commandtype(), "ServiceProfileSet");
  EXPECT_EQ(response.responseid(), "set-1");
  EXPECT_EQ(response.hostid(), "host-9");
  EXPECT_EQ(response.generationnumber(), 77);
  EXPECT_EQ(response.status(), -3);
  // The context carries no message text, so the optional field is left out instead of being sent
  // empty.
  EXPECT_FALSE(response.has_statusmessage());

  // Exactly the size fits; one byte less is 4 with the size needed, buffer untouched.
  const uint32_t exact = length;
  std::vector<uint8_t> small(exact, 0xee);
  EXPECT_EQ(QrelTarn_ContextToBinary(&context, small.data(), exact, &length), 0u);
  std::vector<uint8_t> tooSmall(exact - 1, 0xee);
  // Cleared first, so the size found afterwards can only have been written by the refused call.
  length = 0;
  EXPECT_EQ(QrelTarn_ContextToBinary(&context, tooSmall.data(), exact - 1, &length), 4u);
  EXPECT_EQ(length, exact);
  EXPECT_EQ(tooSmall, std::vector<uint8_t>(exact - 1, 0xee));

  const std::pair<FWCfgType_t, const char*> types[] = {
      {QREL_CFG_SERVICE_INSTANCE_SET, "ServiceInstanceSet"}, {QREL_CFG_ADDRSET, "ContainerSet"}};
  for (const auto& [type, name] : types) {
    context.cfgType = type;
    ASSERT_EQ(QrelTarn_ContextToBinary(&context, buffer.data(), 256, &length), 0u);
    // Parsing clears the message first, so reusing response carries nothing over from the previous
    // type.
    ASSERT_TRUE(response.ParseFromArray(buffer.data(), static_cast<int>(length)));
    EXPECT_EQ(response.commandtype(), name);
  }
  context.cfgType = QREL_CFG_RULESET;
  // A type that has no response name is answered like a missing argument, with 1, and so is a null
  // in any of the three pointer positions.
  EXPECT_EQ(QrelTarn_ContextToBinary(&context, buffer.data(), 256, &length), 1u);
  EXPECT_EQ(QrelTarn_ContextToBinary(nullptr, buffer.data(), 256, &length), 1u);
  EXPECT_EQ(QrelTarn_ContextToBinary(&context, nullptr, 256, &length), 1u);
  EXPECT_EQ(QrelTarn_ContextToBinary(&context, buffer.data(), 256, nullptr), 1u);
  EXPECT_EQ(QrelTarn_SetConfigPath(TARN_CFG_SERVICE_INSTANCE_SET, "x"), 7u);
}

}  // namespace
}  // namespace QrelTarn::testing
