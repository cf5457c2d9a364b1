// What the commands built from text will send: the numbers and records the
// text leaves implicit (page sizes, clear flags, filters, timeout records)
// and those it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LangParseHarness.h"
#include "byteorder/ByteOrder.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// The request body of the only command `text` builds.
std::vector<uint8_t> bodyOf(const std::string& text) {
  // Parses the text, takes its single command and has it write its body into a buffer of exactly
  // the size it announces.
  ParseOutcome outcome = parseText(text);
  EXPECT_EQ(outcome.result, 0) << onlyError(outcome);
  if (!outcome.commands || outcome.commands->size() != 1) {
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and an empty body returned. A test that asserts the size first then stops before it reads at
    // fixed offsets.
    ADD_FAILURE() << "expected one command from " << text;
    return {};
  }
  const CQrelFWCmd& command = *outcome.commands->at(0);
  // The filler is neither 0 nor 1, so a byte that writeBody leaves alone cannot pass for a zeroed
  // value or a set flag in the tests below.
  std::vector<uint8_t> body(command.getMsgSize(), 0xEE);
  uint32_t written = 0;
  EXPECT_TRUE(command.writeBody(body.data(), static_cast<uint32_t>(body.size()), &written, 0));
  return body;
}

// Finds the text anywhere in the raw bytes. It says nothing about which field holds it.
bool contains(const std::vector<uint8_t>& body, const std::string& text) {
  return std::search(body.begin(), body.end(), text.begin(), text.end()) != body.end();
}

TEST(ParserCommandBodies, RuleQueriesAskForAPageOrTheGivenIds) {
  // The start is the largest 32-bit number, which would show a signed or narrower conversion.
  // Offset 64 holds the page size, 68 the start, and 74 tells dnat (2) from snat (1).
  std::vector<uint8_t> page = bodyOf("describe dnat stat of ruleset 'a' from 4294967295;");
  ASSERT_GE(page.size(), 80u);
  EXPECT_EQ(ByteOrder::LE::get32(page.data(), 64), 10000u);
  EXPECT_EQ(ByteOrder::LE::get32(page.data(), 68), 4294967295u);
  EXPECT_EQ(ByteOrder::LE::get8(page.data(), 74), 2u);

  // The list comes out sorted and without duplicates: 9, 3, 9 becomes a count of 2 at offset 64,
  // then 3 and 9 from offset 80. The comma after the last id is allowed.
  std::vector<uint8_t> ids = bodyOf("describe snat rule of ruleset 'a' with { 9, 3, 9, };");
  ASSERT_GE(ids.size(), 88u);
  EXPECT_EQ(ByteOrder::LE::get32(ids.data(), 64), 2u);
  EXPECT_EQ(ByteOrder::LE::get8(ids.data(), 74), 1u);
  EXPECT_EQ(ByteOrder::LE::get32(ids.data(), 80), 3u);
  EXPECT_EQ(ByteOrder::LE::get32(ids.data(), 84), 9u);
}

TEST(ParserCommandBodies, OneRootNameGivesItsLayer2Name) {
  // Sixty characters and the three of "_L2" make 63, so the search below fails if a long name
  // loses its suffix.
  const std::string name(60, 'r');
  std::vector<uint8_t> body = bodyOf("set root ruleset '" + name + "';");
  EXPECT_TRUE(contains(body, name + "_L2"));
  std::vector<uint8_t> two = bodyOf("set root ruleset 'l3' and 'l2';");
  EXPECT_TRUE(contains(two, "l3"));
  // A second name given in the text is used as it stands, and none is derived from the first.
  EXPECT_FALSE(contains(two, "l3_L2"));
}

TEST(ParserCommandBodies, ListQueriesAskForTheirPages) {
  std::vector<uint8_t> stat = bodyOf("describe stat of addrset;");
  ASSERT_GE(stat.size(), 16u);
  EXPECT_EQ(ByteOrder::LE::get32(stat.data(), 0), 0u);
  EXPECT_EQ(ByteOrder::LE::get32(stat.data(), 4), 20000u);
  // In this query offset 8 is the clear flag, while in the list query below the same offset holds
  // the start, 12.
  EXPECT_EQ(ByteOrder::LE::get32(stat.data(), 8), 0u) << "a query must not clear the counters";

  std::vector<uint8_t> names = bodyOf("describe list of addrset from 12;");
  ASSERT_GE(names.size(), 16u);
  EXPECT_EQ(ByteOrder::LE::get32(names.data(), 4), 20000u);
  EXPECT_EQ(ByteOrder::LE::get32(names.data(), 8), 12u);

  std::vector<uint8_t> members = bodyOf("describe address of addrset 's' from 4294967295;");
  ASSERT_GE(members.size(), 52u);
  EXPECT_EQ(ByteOrder::LE::get32(members.data(), 40), 50000u);
  EXPECT_EQ(ByteOrder::LE::get32(members.data(), 44), 4294967295u);

  std::vector<uint8_t> rulesets = bodyOf("describe list of ruleset from 5;");
  ASSERT_GE(rulesets.size(), 12u);
  // The body has room for a full page of names whatever the start is: 12 bytes, then 10000 entries
  // of 64 bytes, 640012 in all.
  EXPECT_EQ(rulesets.size(), 12u + 64u * 10000u);
}

TEST(ParserCommandBodies, ConnectionStatisticsResumeFromTheWhole64BitCookie) {
  // The number is 0x1122334455667788. Its eight bytes all differ, so a lost half or a swapped
  // order would show. The cookie is big-endian, unlike the page size after it.
  std::vector<uint8_t> body = bodyOf("describe connection stat from 1234605616436508552;");
  ASSERT_GE(body.size(), 20u);
  EXPECT_EQ(ByteOrder::BE::get64(body.data(), 4), 1234605616436508552ull);
  EXPECT_EQ(ByteOrder::LE::get32(body.data(), 12), 50000u);
}

TEST(ParserCommandBodies, SetConnectionWithoutAListSendsAnEmptyFilter) {
  std::vector<uint8_t> body = bodyOf("set connection;");
  ASSERT_EQ(body.size(), 84u);
  // Only the first 80 bytes are held to zero; the last four are left unchecked.
  EXPECT_TRUE(std::all_of(body.begin(), body.begin() + 80, [](uint8_t b) { return b == 0; }));
}

TEST(ParserCommandBodies, OneTimeoutSetsItsValueAndFlagOnly) {
  // The body is twenty 4-byte values followed by twenty flag bytes, 100 in all. The opening
  // timeout has index 1, so its value is at offset 4 and its flag at 81. The name is matched
  // whatever its case.
  std::vector<uint8_t> body = bodyOf("set timeout dfw.TCP.opening to 30;");
  ASSERT_EQ(body.size(), 100u);
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(ByteOrder::LE::get32(body.data(), 4 * i), i == 1 ? 30u : 0u) << i;
    EXPECT_EQ(body[80 + i], i == 1 ? 1 : 0) << i;
  }
}

TEST(ParserCommandBodies, AllTimeoutsTakeEverySeparatorAndTheLargestValue) {
  // Spaces, tabs, commas and colons all separate, and a run of them counts as one, so "5 , 6"
  // gives two values. The first is 2^31 - 1, the largest taken; each later value equals its index,
  // which shows any shift.
  std::vector<uint8_t> body =
      bodyOf("set timeout to '2147483647 1\t2,3:4  5 , 6\t\t7 8 9 10 11 12 13 14 15 16 17 18 19';");
  ASSERT_EQ(body.size(), 100u);
  EXPECT_EQ(ByteOrder::LE::get32(body.data(), 0), 2147483647u);
  for (uint32_t i = 1; i < 20; ++i) EXPECT_EQ(ByteOrder::LE::get32(body.data(), 4 * i), i);
  EXPECT_TRUE(std::all_of(body.begin() + 80, body.end(), [](uint8_t b) { return b == 1; }));
}

TEST(ParserCommandBodies, AllTimeoutsRefuseWhatDoesNotSplitIntoTwenty) {
  // One value too few, one too many, one just past the largest, and one with a separator that is
  // not accepted. "1;2" stays a single piece, so the warning names it whole.
  struct Case {
    std::string values;
    std::string warning;
  } cases[] = {
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", "[WARN] missing 1 timeout values"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21", "[WARN] too many timeout values"},
      {"2147483648 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19",
       "[WARN] bad timeout value: 2147483648"},
      {"1;2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", "[WARN] bad timeout value: 1;2"},
  };
  for (const Case& c : cases) {
    ParseOutcome outcome = parseText("set timeout to '" + c.values + "';");
    EXPECT_EQ(outcome.result, 1) << c.values;
    EXPECT_EQ(outcome.status, 16u) << c.values;
    EXPECT_EQ(onlyError(outcome), "[ERROR] [<cmd>:1] invalid timeouts") << c.values;
    // Warnings are not among the error lines, so they are looked for in the full log, by their
    // beginning only.
    bool warned = std::any_of(outcome.lines.begin(), outcome.lines.end(),
                              [&](const std::string& l) { return l.rfind(c.warning, 0) == 0; });
    EXPECT_TRUE(warned) << c.values;
  }
}

TEST(ParserCommandBodies, DescribeTimeoutAsksForAllWithZeroedValues) {
  std::vector<uint8_t> body = bodyOf("describe timeout;");
  // Same layout as a set command, but here the flags select what to read, so all twenty are 1
  // while the values stay 0.
  ASSERT_EQ(body.size(), 100u);
  EXPECT_TRUE(std::all_of(body.begin(), body.begin() + 80, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(body.begin() + 80, body.end(), [](uint8_t b) { return b == 1; }));
}

TEST(ParserCommandBodies, DebugCommandsCarryComponentAndLevel) {
  // The level goes in the top byte and the component in the low bits: PF is 1 and CP is 2 in
  // either case, so "PF 15" gives 0x0F000001.
  EXPECT_EQ(ByteOrder::LE::get32(bodyOf("debug PF 15;").data(), 0), (15u << 24) | 1u);
  EXPECT_EQ(ByteOrder::LE::get32(bodyOf("debug Cp 3;").data(), 0), (3u << 24) | 2u);
}

TEST(ParserCommandBodies, AnUnknownDebugComponentBuildsNothingAndTheParseGoesOn) {
  // The second statement shows that the parse went on: its command, opcode 41, is the only one in
  // the list.
  ParseOutcome outcome = parseText("debug xx 3; destroy all ruleset;");
  ASSERT_EQ(outcome.result, 0) << onlyError(outcome);
  ASSERT_EQ(outcome.commands->size(), 1u);
  EXPECT_EQ(outcome.commands->at(0)->getOpcode(), 41u);
  EXPECT_TRUE(outcome.errorLines.empty());
}

}  // namespace
