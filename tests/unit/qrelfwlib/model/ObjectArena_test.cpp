#include "model/ObjectArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionPlain.h"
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
