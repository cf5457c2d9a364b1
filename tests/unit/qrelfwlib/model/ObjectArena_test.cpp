#include "model/ObjectArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "model/QrelFWRuleList.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

TEST(ObjectArena, BlocksAreAlignedDistinctAndSurviveNewChunks) {
  ObjectArena arena;
  EXPECT_EQ(arena.reserved(), 0u);
  struct Block {
    unsigned char* at;
    size_t size;
  };
  std::vector<Block> blocks;
  // Odd sizes across many chunks, then one larger than any chunk.
  for (size_t i = 0; i < 40000; ++i) blocks.push_back({nullptr, 1 + (i * 37) % 250});
  blocks.push_back({nullptr, size_t{3} << 20});
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].at = static_cast<unsigned char*>(arena.allocate(blocks[i].size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i].at) % 8, 0u) << i;
    std::memset(blocks[i].at, static_cast<int>(i & 0xff), blocks[i].size);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const unsigned char* b = blocks[i].at;
    const size_t n = blocks[i].size;
    ASSERT_TRUE(b[0] == (i & 0xff) && b[n - 1] == (i & 0xff)) << "block " << i << " overwritten";
  }
  EXPECT_GT(arena.reserved(), size_t{3} << 20);
}

CQrelFWRule* hostRule(uint32_t id) {
  return new CQrelFWRule(id, 1, 1, new CQrelFWProtocol(true, 6, true, false), nullptr,
                         new CQrelFWAddressIPv4("10.0.0.1", false), nullptr, nullptr, nullptr,
                         new CQrelFWRuleActionAccept());
}

TEST(ObjectArena, ModelObjectsComeFromTheCurrentArenaAndAreDeletedAlike) {
  const std::string expected = "rule 7 at 1 in protocol tcp from ip 10.0.0.1 to any accept;";
  std::unique_ptr<CQrelFWRule> outside(hostRule(7));
  ObjectArena arena;
  std::unique_ptr<CQrelFWRule> inside;
  {
    ObjectArena::Scope scope(&arena);
    EXPECT_EQ(ObjectArena::current(), &arena);
    inside.reset(hostRule(7));
    EXPECT_GT(arena.reserved(), 0u);
    // Deleted inside the scope, made outside it: back to the general allocator.
    outside.reset();
  }
  EXPECT_EQ(ObjectArena::current(), nullptr);
  const size_t reserved = arena.reserved();
  outside.reset(hostRule(7));
  EXPECT_EQ(arena.reserved(), reserved);
  EXPECT_EQ(inside->toString(), expected);
  EXPECT_EQ(outside->toString(), expected);
  // Made inside, deleted after the scope ended: the arena is still alive.
  inside.reset();
}

TEST(ObjectArena, ScopesNestAndRestoreTheOuterArena) {
  ObjectArena outer;
  ObjectArena inner;
  ObjectArena::Scope first(&outer);
  {
    ObjectArena::Scope second(&inner);
    EXPECT_EQ(ObjectArena::current(), &inner);
    {
      ObjectArena::Scope none(nullptr);
      std::unique_ptr<CQrelFWProtocol> heap(new CQrelFWProtocol(true, 17, true, false));
      EXPECT_EQ(inner.reserved(), 0u);
    }
    std::unique_ptr<CQrelFWProtocol> cut(new CQrelFWProtocol(true, 17, true, false));
    EXPECT_GT(inner.reserved(), 0u);
  }
  EXPECT_EQ(ObjectArena::current(), &outer);
  EXPECT_EQ(outer.reserved(), 0u);
}

// Where each part of a rule is made: in `arena`, or with no arena current,
// by the general allocator.
struct RuleParts {
  ObjectArena* protocol;
  ObjectArena* source;
  ObjectArena* portList;
  ObjectArena* port;
  ObjectArena* portAdded;  // where the lists' storage is taken
  ObjectArena* action;
  bool jumpto = false;
  bool snat = false;
  bool sourceList = false;  // the source is a list, its second member made in:
  ObjectArena* member = nullptr;
};

template <typename Make>
auto madeIn(ObjectArena* arena, Make make) {
  ObjectArena::Scope scope(arena);
  return make();
}

CQrelFWRule* ruleFrom(ObjectArena* arena, const RuleParts& p) {
  auto* protocol = madeIn(p.protocol, [] { return new CQrelFWProtocol(true, 6, true, false); });
  CQrelFWAddress* source = madeIn(p.source, [&]() -> CQrelFWAddress* {
    if (!p.sourceList) return new CQrelFWAddressIPv4("10.0.0.1", false);
    auto* list = new CQrelFWAddressList();
    list->add(new CQrelFWAddressIPv4("10.0.0.2", false));
    return list;
  });
  if (p.sourceList) {
    auto* list = static_cast<CQrelFWAddressList*>(source);
    auto* member = madeIn(p.member, [] { return new CQrelFWAddressIPv4("10.0.0.3", false); });
    madeIn(p.portAdded, [&] { list->add(member); });
  }
  auto* ports = madeIn(p.portList, [] { return new CQrelFWProtocolSpecList(0); });
  auto* port = madeIn(p.port, [] { return new CQrelFWProtocolSpecL4Port(0, 80, false); });
  madeIn(p.portAdded, [&] { ports->add(port); });
  CQrelFWRuleAction* action = madeIn(p.action, [&]() -> CQrelFWRuleAction* {
    if (p.jumpto) return new CQrelFWRuleActionJumpto(std::string(60, 'j').c_str());
    if (p.snat) return new CQrelFWRuleActionSNAT(new CQrelFWAddressIPv4("10.9.9.9", false));
    return new CQrelFWRuleActionDrop();
  });
  return madeIn(arena, [&] {
    return new CQrelFWRule(1, 0, p.snat ? 2 : 1, protocol, nullptr, source, nullptr, nullptr, ports,
                           action);
  });
}

// A rule list leaves a rule to its arena, unvisited, only when deleting the
// rule would free nothing else: every part made in an arena, none holding
// memory of its own (a jumpto target, a NAT address), no list grown outside.
TEST(ObjectArena, OnlyRulesWholeInArenasAreLeftToThem) {
  ObjectArena arena;
  ObjectArena* a = &arena;
  struct Case {
    const char* name;
    RuleParts parts;
    bool released;
  };
  const Case cases[] = {
      {"every part in the arena", {a, a, a, a, a, a}, true},
      {"an address list and its members in the arena",
       {a, a, a, a, a, a, false, false, true, a},
       true},
      {"the protocol outside", {nullptr, a, a, a, a, a}, false},
      {"the source outside", {a, nullptr, a, a, a, a}, false},
      {"the port list outside", {a, a, nullptr, a, a, a}, false},
      {"a port outside", {a, a, a, nullptr, a, a}, false},
      {"the port list grown outside", {a, a, a, a, nullptr, a}, false},
      {"the action outside", {a, a, a, a, a, nullptr}, false},
      {"a jumpto action", {a, a, a, a, a, a, true}, false},
      {"an SNAT action", {a, a, a, a, a, a, false, true}, false},
      {"an address list member outside", {a, a, a, a, a, a, false, false, true, nullptr}, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CQrelFWRule> rule(ruleFrom(a, c.parts));
    EXPECT_EQ(rule->partsReleasedWithArena(), c.released) << c.name;
  }
  // Whatever is left to the arena is unvisited: its block is not marked deleted.
  std::vector<CQrelFWRule*> whole;
  auto* list = madeIn(a, [] { return new CQrelFWRuleList(); });
  for (int i = 0; i < 3; ++i) {
    whole.push_back(ruleFrom(a, cases[0].parts));
    list->addRule(whole.back());
  }
  delete list;
  for (const CQrelFWRule* rule : whole) EXPECT_TRUE(ArenaAllocated::madeInArena(rule));
  // An address set's list of members made in the arena, likewise.
  std::vector<CQrelFWAddress*> members;
  auto* addresses = madeIn(a, [&] {
    auto* made = new CQrelFWAddressList();
    for (const char* text : {"10.1.0.1", "10.1.0.2"}) {
      members.push_back(new CQrelFWAddressIPv4(text, false));
      made->add(members.back());
    }
    return made;
  });
  delete addresses;
  for (const CQrelFWAddress* member : members) EXPECT_TRUE(ArenaAllocated::madeInArena(member));
}

// Lists holding any rule (or address) that owns more than arena blocks delete
// every one: the leak checker of the sanitizer build reports anything left.
TEST(ObjectArena, ListsWithRulesOwningMoreDeleteThemAll) {
  ObjectArena arena;
  ObjectArena* a = &arena;
  const RuleParts owningMore[] = {{a, a, a, a, a, a, true},
                                  {a, a, a, a, a, a, false, true},
                                  {a, nullptr, a, a, a, a},
                                  {a, a, a, a, nullptr, a},
                                  {a, a, a, a, a, a, false, false, true, nullptr}};
  for (const RuleParts& parts : owningMore) {
    for (ObjectArena* listIn : {a, static_cast<ObjectArena*>(nullptr)}) {
      std::unique_ptr<CQrelFWRuleList> list(madeIn(listIn, [] { return new CQrelFWRuleList(); }));
      list->addRule(ruleFrom(a, {a, a, a, a, a, a}));
      list->addRule(ruleFrom(a, parts));
      list->addRule(ruleFrom(a, {a, a, a, a, a, a}));
    }
  }
  // Address lists with a member made outside the arena, in the arena or out.
  for (ObjectArena* listIn : {a, static_cast<ObjectArena*>(nullptr)}) {
    std::unique_ptr<CQrelFWAddressList> addresses(
        madeIn(listIn, [] { return new CQrelFWAddressList(); }));
    madeIn(a, [&] { addresses->add(new CQrelFWAddressIPv4("10.2.0.1", false)); });
    addresses->add(new CQrelFWAddressIPv4("10.2.0.2", false));
    madeIn(a, [&] { addresses->add(new CQrelFWAddressIPv4("10.2.0.3", false)); });
  }
  // A rule made outside any arena, among whole ones.
  std::unique_ptr<CQrelFWRuleList> list(madeIn(a, [] { return new CQrelFWRuleList(); }));
  list->addRule(ruleFrom(a, {a, a, a, a, a, a}));
  list->addRule(ruleFrom(nullptr, {a, a, a, a, a, a}));
}

// The two tests below free and then use on purpose; GCC 12 sees it too.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

TEST(ObjectArenaDeathTest, DeletingAnArenaObjectTwiceIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ObjectArena arena;
        ObjectArena::Scope scope(&arena);
        auto* protocol = new CQrelFWProtocol(true, 6, true, false);
        delete protocol;
        delete protocol;
      },
      "");
}

TEST(ObjectArenaDeathTest, AUseAfterDeleteIsReportedByTheAddressChecker) {
  if (!ObjectArena::poisonsDeletedBlocks()) GTEST_SKIP() << "only the address checker sees it";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ObjectArena arena;
        ObjectArena::Scope scope(&arena);
        auto* rule = hostRule(3);
        delete rule;
        volatile uint32_t id = rule->getId();
        (void)id;
      },
      "use-after-poison");
}

#pragma GCC diagnostic pop

}  // namespace
}  // namespace QrelFirewall
