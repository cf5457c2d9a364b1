/*
 * Drives single service profiles through their life: built from a profile message or a stored
 * record, updated, sent to a filter and taken off again. A fake device captures or refuses the
 * kernel requests, and a recording deployer stands in for the ruleset work, so a test can compare
 * the requests and deployer events, in order, with what it expects. Applying also reads and
 * rewrites a TarnPortRules record, which carries what the port has in force from one apply to the
 * next. Each test checks that record or the profile's own state after refusals as well as after
 * successes.
 */
#include <gtest/gtest.h>

#include "../support/LogCapture.h"
#include "ServiceTest.h"
#include "service/TarnKernelRecords.h"
#include "service/TarnRuleServiceDeployer.h"

namespace QrelTarn::testing {
namespace {

using ByteOrder::LE::get32;
using ByteOrder::LE::getText;

// The extra text is pasted as protobuf text format after the fixed fields, so a caller can add
// rulesets, a priority or attributes. The id and instance go between single quotes unescaped and
// so must not contain one.
tarn::ServiceProfile Profile(const std::string& id, const std::string& instance,
                             const std::string& extra = "") {
  return FromText<tarn::ServiceProfile>("id: '" + id + "' name: 'n' generationNumber: 1 " +
                                        "serviceInstanceId: '" + instance +
                                        "' slotNum: 0 binding {} " + extra);
}

const char kOneRuleSet[] = "ruleSets { action: REPLACE id: 'rs-a' name: 'a' generationNumber: 1 }";
// rs-b comes first, so the order of the list differs from the order of the ids.
const char kTwoRuleSets[] =
    "ruleSets { action: REPLACE id: 'rs-b' name: 'b' generationNumber: 1 } "
    "ruleSets { action: REPLACE id: 'rs-a' name: 'a' generationNumber: 1 }";

// Each name is tried at the longest length that fits and one past it: 31 and 32 characters for the
// profile and instance ids, 99 and 100 for the filter name. The widths read back below are 32 and
// 100, so one byte of each field stays free for the terminator.
TEST(TarnProfile, SendProfileRefusesWhatDoesNotFitAndSendsNothing) {
  struct Case {
    std::string id, instance, filter;
    TarnStatus expected;
  };
  const Case cases[] = {
      {std::string(31, 'p'), std::string(31, 'i'), std::string(99, 'f'), TarnStatus::Ok},
      {std::string(32, 'p'), "si", "f", TarnStatus::InvalidInput},
      {"sp", std::string(32, 'i'), "f", TarnStatus::InvalidInput},
      {"sp", "si", std::string(100, 'f'), TarnStatus::InvalidInput},
  };
  for (const Case& c : cases) {
    StoreFixture f;
    CQrelTarnSpPB profile(Profile(c.id, c.instance), "set", &f.store);
    EXPECT_EQ(profile.sendProfile(c.filter.c_str(), false), c.expected) << c.id.size();
    if (c.expected != TarnStatus::Ok) {
      // The lengths must be checked before the device is called: a name that does not fit leaves
      // no call at all, not a request with a cut-off name.
      EXPECT_TRUE(f.device.host.calls.empty());
      continue;
    }
    auto sent = f.device.calls(kReqApplyProfile);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->block.size(), 292u);
    EXPECT_EQ(getText(sent[0]->block.data(), 0, 32), c.id);
    // The filter name starts at byte 64 of the 292-byte block and takes up to 100 bytes. These
    // offsets are the layout the kernel request carries, so moving a field breaks this check.
    EXPECT_EQ(getText(sent[0]->block.data(), 64, 100), c.filter);
    // The second argument picks the direction: false sent the apply request above, true sends the
    // remove request for the same filter.
    EXPECT_EQ(profile.sendProfile(c.filter.c_str(), true), TarnStatus::Ok);
    EXPECT_EQ(f.device.requests().back(), kReqRemoveProfile);
  }
  StoreFixture f;
  CQrelTarnSpPB profile(Profile("sp", "si"), "set", &f.store);
  EXPECT_EQ(profile.sendProfile(nullptr, false), TarnStatus::MissingArgument);
  EXPECT_EQ(profile.sendFilterFlags(nullptr), TarnStatus::MissingArgument);
  // From here the device refuses every request, so valid arguments get KernelRefused, while the
  // null filter names above were answered with MissingArgument before it mattered what the device
  // says.
  f.device.refuse = [](const Platform::DeviceCall&) { return true; };
  EXPECT_EQ(profile.sendProfile("f", false), TarnStatus::KernelRefused);
  EXPECT_EQ(profile.sendFilterFlags("f"), TarnStatus::KernelRefused);
}

TEST(TarnProfile, ApplyToFilterSendsProfileFlagsAndRuleSets) {
  StoreFixture f;
  // The deployer is not handed to the profile, yet it records the calls: it only has to exist
  // while applyToFilter runs.
  RecordingDeployer deployer;
  CQrelTarnSpPB profile(Profile("sp", "si", kOneRuleSet), "set", &f.store);
  pyx_port_t port;
  port.clear();
  port.setAgent("si");

  // Known with no rules set means the port is known to hold none. That differs from an unknown
  // record, where rules may be in force that the store cannot name.
  TarnPortRules inForce;
  inForce.known = true;
  ASSERT_EQ(profile.applyToFilter("nic-1.2", port, inForce), TarnStatus::Ok);
  // The profile request goes out before the filter flags, and the comparison is exact, so an extra
  // request fails it too.
  EXPECT_EQ(f.device.requests(), (std::vector<uint32_t>{kReqApplyProfile, kReqFilterFlags}));
  const auto* flags = f.device.calls(kReqFilterFlags)[0];
  ASSERT_EQ(flags->buffers.size(), 1u);
  EXPECT_EQ(get32(flags->buffers[0].data(), 436), 96u);
  EXPECT_EQ(getText(flags->buffers[0].data(), 0, 100), "nic-1.2");
  EXPECT_EQ(deployer.events, (std::vector<std::string>{"apply rs-a@0"}));
  EXPECT_EQ(deployer.root, "rs-a");
  EXPECT_TRUE(inForce.known);
  EXPECT_EQ(inForce.profile, "sp");
  // The record shares the profile's own rule service object, which is what lets a later refused
  // switch put these rules back.
  EXPECT_EQ(inForce.rules, profile.ruleService());
  EXPECT_EQ(inForce.filters, (std::map<std::string, std::string>{{"nic-1.2", "sp"}}));
}

// Whatever step the kernel refuses, the port ends with rules the store can
// name: the new ones, those in force before, or, when it cannot put either
// in whole, none it claims to know.
TEST(TarnProfile, ARefusedStepLeavesThePortWithRulesTheStoreCanName) {
  StoreFixture f;
  // Three profiles cover the roads: sp-old's rules are the ones in force beforehand, withRules
  // brings rs-b in their place, and bare has no ruleset, so applying it is a clean-up.
  CQrelTarnSpPB before(Profile("sp-old", "si", kOneRuleSet), "set", &f.store);
  CQrelTarnSpPB withRules(
      Profile("sp", "si", "ruleSets { action: REPLACE id: 'rs-b' name: 'b' generationNumber: 1 }"),
      "set", &f.store);
  CQrelTarnSpPB bare(Profile("sp", "si"), "set", &f.store);
  pyx_port_t port;
  port.clear();
  port.setAgent("si");
  // Nothing is a known record without rules, OldRules a known one holding rs-a from sp-old, and
  // Unknown one whose known flag is false. They decide what a failed apply falls back to: a
  // clean-up, the old rules, or the new rules again.
  enum class Was { Nothing, OldRules, Unknown };
  const struct {
    const char* what;
    const CQrelTarnSpPB& profile;
    Was was;
    // Sets up the refusal just before the apply; null means nothing is refused. With failNext at 1
    // the first deployer call fails and the fallback succeeds; at 2 the fallback fails too, and
    // the record ends unknown.
    std::function<void(RecordingDeployer&, StoreFixture&)> refuse;
    TarnStatus answer;
    std::vector<std::string> events;
    bool known;
    std::string root;  // the ruleset the record names in force
  } cases[] = {
      {"taken over nothing",
       withRules,
       Was::Nothing,
       nullptr,
       TarnStatus::Ok,
       {"apply rs-b@0"},
       true,
       "rs-b"},
      {"a switch taken: the new rules go in over the old, with no clean-up first",
       withRules,
       Was::OldRules,
       nullptr,
       TarnStatus::Ok,
       {"apply rs-b@0"},
       true,
       "rs-b"},
      {"a profile without rules: the port's come off",
       bare,
       Was::OldRules,
       nullptr,
       TarnStatus::Ok,
       {"cleanup @0"},
       true,
       ""},
      {"a switch refused: the old rules go back",
       withRules,
       Was::OldRules,
       [](RecordingDeployer& d, StoreFixture&) { d.failNext = 1; },
       TarnStatus::InvalidInput,
       {"apply rs-b@0", "restore rs-a@0"},
       true,
       "rs-a"},
      {"the clean-up refused: the old rules go back",
       bare,
       Was::OldRules,
       [](RecordingDeployer& d, StoreFixture&) { d.failNext = 1; },
       TarnStatus::Failed,
       {"cleanup @0", "restore rs-a@0"},
       true,
       "rs-a"},
      {"refused over nothing: the port is cleaned up again",
       withRules,
       Was::Nothing,
       [](RecordingDeployer& d, StoreFixture&) { d.failNext = 1; },
       TarnStatus::InvalidInput,
       {"apply rs-b@0", "cleanup @0"},
       true,
       ""},
      {"refused over rules the store cannot name: the new ones go in whole",
       withRules,
       Was::Unknown,
       [](RecordingDeployer& d, StoreFixture&) { d.failNext = 1; },
       TarnStatus::InvalidInput,
       {"apply rs-b@0", "restore rs-b@0"},
       true,
       "rs-b"},
      {"refused, and so is putting back",
       withRules,
       Was::OldRules,
       [](RecordingDeployer& d, StoreFixture&) { d.failNext = 2; },
       TarnStatus::InvalidInput,
       {"apply rs-b@0", "restore rs-a@0"},
       false,
       ""},
      {"the profile request refused: nothing deployed",
       withRules,
       Was::OldRules,
       [](RecordingDeployer&, StoreFixture& f) {
         // Only the profile request is refused. It comes before any ruleset work, so the deployer
         // sees no event and the record still names rs-a.
         f.device.refuse = [](const Platform::DeviceCall& c) {
           return c.request == kReqApplyProfile;
         };
       },
       TarnStatus::KernelRefused,
       {},
       true,
       "rs-a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDeployer deployer;
    // The fixture is shared by all rows, so a refusal left by one row has to be cleared before the
    // next. The deployer and the record are made anew each time.
    f.device.refuse = nullptr;
    TarnPortRules inForce;
    inForce.known = c.was != Was::Unknown;
    if (c.was == Was::OldRules) {
      inForce.profile = "sp-old";
      inForce.rules = before.ruleService();
    }
    if (c.refuse) c.refuse(deployer, f);
    EXPECT_EQ(c.profile.applyToFilter("nic-1.2", port, inForce), c.answer);
    EXPECT_EQ(deployer.events, c.events);
    EXPECT_EQ(inForce.known, c.known);
    if (inForce.known) {
      // A cleaned port has a null rule service, which is compared as an empty id. In rows that end
      // unknown the root is not looked at.
      EXPECT_EQ(inForce.rules ? inForce.rules->id() : "", c.root);
    } else {
      EXPECT_EQ(inForce.profile, "sp") << "the profile deployed again before the next change";
    }
  }
}

TEST(TarnProfile, TheUnsupportedDeployerRefusesRuleSetsButCleansNothing) {
  StoreFixture f;
  // The deployer is set for the whole process, so it must be put back with null at the end or
  // later tests would run with it.
  SetTarnRuleDeployer(&UnsupportedRuleDeployer());
  CQrelTarnSpPB bare(Profile("sp", "si"), "set", &f.store);
  CQrelTarnSpPB withRules(Profile("sp2", "si", kOneRuleSet), "set", &f.store);
  pyx_port_t port;
  port.clear();
  TarnPortRules inForce;
  inForce.known = true;
  EXPECT_EQ(bare.applyToFilter("f.2", port, inForce), TarnStatus::Ok);
  // The refusal over an empty port still leaves the record known and without rules: the clean-up
  // that follows a failed apply is accepted by this deployer.
  EXPECT_EQ(withRules.applyToFilter("f.2", port, inForce), TarnStatus::InvalidInput);
  EXPECT_TRUE(inForce.known);
  EXPECT_EQ(inForce.rules, nullptr);
  SetTarnRuleDeployer(nullptr);
}

TEST(TarnProfile, PriorityAndUpdates) {
  StoreFixture f;
  CQrelTarnSpPB fromSet(Profile("sp", "si", "priority: 0"), "set-1", &f.store);
  // A priority of 0 arriving in a profile set is raised to 1. The stored form below keeps its 0,
  // so reading a saved file does not change a profile's rank.
  EXPECT_EQ(fromSet.priority(), 1);

  // The same profile stored and read back keeps what was stored.
  std::string bytes;
  {
    // The streams live in an inner block because the coded stream hands back its unused buffer
    // space only when destroyed; until then bytes may be longer than what was written.
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream out(&stream);
    auto normalized = FromText<tarn::ServiceProfileNormalized>(
        "id: 'sp' name: 'n' generationNumber: 1 serviceInstanceId: 'si' priority: 0");
    out.WriteVarint32(static_cast<uint32_t>(normalized.ByteSizeLong()));
    normalized.SerializeToCodedStream(&out);
  }
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<int>(bytes.size()));
  uint32_t length = 0;
  ASSERT_TRUE(in.ReadVarint32(&length));
  // The limit ends the message at its own length, as when records follow one another in a file. It
  // must be popped after the constructor has read the record.
  auto limit = in.PushLimit(static_cast<int>(length));
  CQrelTarnSpPB fromFile(&in, &f.store);
  in.PopLimit(limit);
  EXPECT_EQ(fromFile.priority(), 0);
  EXPECT_TRUE(fromFile.profileSets().empty());

  // The instance stays; a ruleset the update lacks goes; the set is added.
  CQrelTarnSpPB profile(Profile("sp", "si", kOneRuleSet), "set-1", &f.store);
  EXPECT_EQ(profile.update(Profile("sp", "other",
                                   "ruleSets { action: REPLACE id: 'rs-c' name: 'c' "
                                   "generationNumber: 1 }"),
                           "set-2"),
            TarnStatus::Ok);
  EXPECT_EQ(profile.serviceInstanceId(), "si");
  EXPECT_EQ(profile.ruleSetIds(), (std::vector<std::string>{"rs-c"}));
  EXPECT_EQ(profile.profileSets(), (std::set<std::string>{"set-1", "set-2"}));

  // A refused update changes nothing.
  EXPECT_EQ(profile.update(Profile("sp", "si", kTwoRuleSets), "set-3"), TarnStatus::InvalidInput);
  // A ruleset whose action is CREATE does not convert, so this update fails for another reason
  // than the two rulesets before it. Neither may leave set-3 or a new ruleset behind.
  EXPECT_EQ(profile.update(Profile("sp", "si",
                                   "ruleSets { action: CREATE id: 'rs-d' name: 'd' "
                                   "generationNumber: 1 }"),
                           "set-3"),
            TarnStatus::InvalidInput);
  EXPECT_EQ(profile.ruleSetIds(), (std::vector<std::string>{"rs-c"}));
  EXPECT_EQ(profile.profileSets(), (std::set<std::string>{"set-1", "set-2"}));
}

// Rulesets are converted when the profile is made: one that does not convert,
// or a second one (which would replace the first on the filter), refuses the
// profile with status 2.
TEST(TarnProfile, AProfileWhoseRuleSetsCannotAllBeAppliedIsRefused) {
  StoreFixture f;
  const struct {
    std::string extra;
    const char* message;
  } cases[] = {
      {"ruleSets { action: CREATE id: 'rs-x' name: 'x' generationNumber: 1 }",
       "Unable to import Ruleset config for rs:rs-x in SP:sp"},
      {kTwoRuleSets, "Unable to import SP:sp with 2 rulesets"},
  };
  for (const auto& c : cases) {
    // The constructor has no status to return, so it throws. ADD_FAILURE, unlike FAIL, lets the
    // loop go on to the next row if nothing is thrown.
    try {
      CQrelTarnSpPB profile(Profile("sp", "si", c.extra), "set", &f.store);
      ADD_FAILURE() << "made: " << c.extra;
    } catch (const CQrelTarnException& e) {
      EXPECT_EQ(e.getCode(), 2);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Earlier builds stored profiles with several rulesets, applied in the
// stored order: each record keeps the last, the one that stayed applied, and
// warns of the others.  A ruleset whose id is too long to be applied is
// dropped first.
TEST(TarnProfile, AStoredProfileWithSeveralRuleSetsKeepsTheLast) {
  // In the row holding rs-a and then this id, dropping it first leaves rs-a as the last and so the
  // one kept. Picking the last ruleset first would leave the profile with none.
  const std::string tooLong(63, 'r');
  const struct {
    std::vector<std::string> stored;
    std::vector<std::string> kept;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"rs-a"}, {"rs-a"}, {}},
      {{}, {}, {}},
      {{"rs-b", "rs-a"},
       {"rs-a"},
       {"[WARN] SP sp was stored with 2 rulesets: keeping RS rs-a, dropping RS rs-b\n"}},
      {{"rs-a", "rs-b", "rs-c"},
       {"rs-c"},
       {"[WARN] SP sp was stored with 3 rulesets: keeping RS rs-c, dropping RS rs-a rs-b\n"}},
      {{"rs-a", tooLong},
       {"rs-a"},
       {"[WARN] SP sp: dropping stored RS " + tooLong + ", whose id is too long to be applied\n"}},
      {{tooLong},
       {},
       {"[WARN] SP sp: dropping stored RS " + tooLong + ", whose id is too long to be applied\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stored));
    StoreFixture f;
    std::string text = "id: 'sp' name: 'n' generationNumber: 1 serviceInstanceId: 'si' priority: 2";
    for (const std::string& id : c.stored)
      text += " ruleSets { action: REPLACE id: '" + id + "' name: 'r' generationNumber: 1 }";
    // This record has no length prefix and fills the whole buffer, so the constructor reads to the
    // end of the stream and needs no limit.
    const std::string bytes = Encoded<tarn::ServiceProfileNormalized>(text);
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              static_cast<int>(bytes.size()));
    // The capture has to start before the profile is made, since the warnings come from its
    // constructor.
    QrelFirewall::testing::LogCapture log;
    CQrelTarnSpPB profile(&in, &f.store);
    EXPECT_EQ(profile.ruleSetIds(), c.kept);
    std::vector<std::string> warnings;
    for (const std::string& line : log.lines())
      if (line.rfind("[WARN]", 0) == 0) warnings.push_back(line);
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(TarnProfile, ARecordThatDoesNotParseIsRefused) {
  StoreFixture f;
  tarn::ServiceProfileNormalized partial;
  partial.set_id("sp");
  partial.set_serviceinstanceid("si");
  // The partial form writes the message although its name was never set; the ordinary call demands
  // that required fields are present.
  const std::string missingName = partial.SerializePartialAsString();
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(missingName.data()),
                                            static_cast<int>(missingName.size()));
  try {
    CQrelTarnSpPB profile(&in, &f.store);
    FAIL() << "parsed";
  } catch (const CQrelTarnException& e) {
    EXPECT_EQ(e.getCode(), 2);
    EXPECT_STREQ(e.what(), "Parsing error due to invalid Normalized Service Profile PB");
  }
}

TEST(TarnProfile, FilterCallbackGetsTheParameterBlock) {
  StoreFixture f;
  CallbackLog log;
  // The callback is a plain function and finds its log through this global.
  gCallbackLog = &log;
  CQrelTarnSpPB profile(
      Profile("sp", "si", "serviceProfileAttributes { attributes { key: 'a' value: 'b' } }"), "set",
      &f.store);
  EXPECT_EQ(profile.configureFilter(kVnic0, 3, RecordFilterCallback, 0), TarnStatus::Ok);
  // The last argument is 0 to add the filter and 1 to remove it.
  EXPECT_EQ(profile.configureFilter(kVnic0, 3, RecordFilterCallback, 1), TarnStatus::Ok);
  EXPECT_EQ(log.calls, (std::vector<std::string>{std::string("add ") + kVnic0 + " 3",
                                                 std::string("remove ") + kVnic0 + " 3"}));
  // A callback that answers -1 is reported as FilterRefused, which keeps a host's refusal apart
  // from the missing callback tested next.
  log.answer = -1;
  EXPECT_EQ(profile.configureFilter(kVnic0, 3, RecordFilterCallback, 0), TarnStatus::FilterRefused);
  EXPECT_EQ(profile.configureFilter(kVnic0, 3, nullptr, 0), TarnStatus::MissingArgument);
  // The log is a local, so the global must not keep pointing at it once the test returns.
  gCallbackLog = nullptr;
}

}  // namespace
}  // namespace QrelTarn::testing
