/*
 * Checks the functions that turn raw rule and address records into text. Model objects are
 * serialized with toMessage into fixed-size records, some records are then damaged at chosen or
 * random bytes, and the result is rendered into buffers of chosen size. The tests compare the
 * numeric status, the text and the log lines. They also pin what a failed call leaves behind: a
 * terminated buffer that keeps the items already rendered whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWProtocolSpecTCPOptions.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "model/QrelFWRuleActionPlain.h"
#include "qrelfw/FWRender.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

// Only the id varies, so the expected texts below differ in one digit and have equal length. A
// failed conversion is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value.
FWRule_t ruleRecord(uint32_t id) {
  CQrelFWRule rule(id, 1, 1, new CQrelFWProtocol(true, 6, true, false), nullptr,
                   new CQrelFWAddressIPv4("10.0.0.1", false), nullptr, nullptr, nullptr,
                   new CQrelFWRuleActionDrop());
  FWRule_t r;
  EXPECT_TRUE(rule.toMessage(r.raw, sizeof r.raw, nullptr));
  return r;
}

FWAddress_t addressRecord(const CQrelFWAddress& a) {
  FWAddress_t r;
  // Clears the record first, so bytes that toMessage might leave alone are zero and not
  // indeterminate.
  std::memset(r.raw, 0, sizeof r.raw);
  EXPECT_TRUE(a.toMessage(r.raw, sizeof r.raw, nullptr));
  return r;
}

const std::string kRule1 = "rule 1 at 1 in protocol tcp from ip 10.0.0.1 to any drop;";
const std::string kRule2 = "rule 2 at 1 in protocol tcp from ip 10.0.0.1 to any drop;";

TEST(RuleString, RendersRulesBackToBackIntoAnExactBuffer) {
  FWRule_t rules[2] = {ruleRecord(1), ruleRecord(2)};
  std::string all = kRule1 + kRule2;
  // Room for both texts and one terminator, with nothing to spare.
  std::vector<char> buf(all.size() + 1, 'x');
  EXPECT_EQ(FW_GetRuleString(rules, 2, buf.data(), static_cast<uint32_t>(buf.size())), 0u);
  EXPECT_EQ(std::string(buf.data()), all);

  LogCapture log;
  // One byte short: the text would fit but its terminator would not, so the rule is refused and
  // the buffer holds an empty string.
  std::vector<char> shortBuf(kRule1.size(), 'x');
  EXPECT_EQ(FW_GetRuleString(rules, 1, shortBuf.data(), static_cast<uint32_t>(shortBuf.size())),
            9u);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"[WARN] error 9: input buffer of " +
                                      std::to_string(kRule1.size()) + " bytes is too small\n"}));
  EXPECT_EQ(shortBuf[0], '\0');
  // A buffer that ends inside the second text keeps the first, terminated.
  std::vector<char> partial(kRule1.size() + 10, 'x');
  EXPECT_EQ(FW_GetRuleString(rules, 2, partial.data(), static_cast<uint32_t>(partial.size())), 9u);
  EXPECT_EQ(std::string(partial.data()), kRule1);
}

TEST(RuleString, RefusesBadArgumentsAndMalformedRecords) {
  FWRule_t rule = ruleRecord(1);
  char buf[256];
  EXPECT_EQ(FW_GetRuleString(nullptr, 1, buf, sizeof buf), 3u);
  EXPECT_EQ(FW_GetRuleString(&rule, 0, buf, sizeof buf), 3u);
  EXPECT_EQ(FW_GetRuleString(&rule, 1, nullptr, sizeof buf), 3u);
  EXPECT_EQ(FW_GetRuleString(&rule, 1, buf, 0), 3u);

  LogCapture log;
  // Each corruption works on a fresh copy of one good record, so a status belongs to that damage
  // alone.
  struct Case {
    const char* name;
    std::function<void(uint8_t*)> corrupt;
    FWStatus_t status;
  };
  const Case cases[] = {
      {"unknown source type", [](uint8_t* r) { r[12] = 12; }, 33},
      {"unknown action", [](uint8_t* r) { r[234] = 11; }, 35},
      {"action flags", [](uint8_t* r) { r[235] = 0x10; }, 35},
      {"unknown port spec kind", [](uint8_t* r) { r[92] = 7 << 3; }, 41},
      {"port set of two slots holding the range 9-1",
       [](uint8_t* r) {
         // The kind sits above the low three bits. Slots are two bytes, high byte first, from
         // offset 96, so slot 0 reads 9 and slot 1 reads 1, and the mark on slot 0 joins them into
         // the descending range 9-1.
         r[92] = 3 << 3;
         r[94] = 2;   // slots used
         r[97] = 9;   // slot 0
         r[99] = 1;   // slot 1
         r[126] = 1;  // slot 0 starts a range
       },
       36},
      {"tcp options longer than their area",
       [](uint8_t* r) {
         r[254] = 5 << 3;
         // One more than the 40 bytes of options a TCP header can carry.
         r[256] = 41;
       },
       39},
      {"direction 3", [](uint8_t* r) { r[236] |= 0xc0; }, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FWRule_t bad = rule;
    c.corrupt(bad.raw);
    // Filled with 'x' so that the zero found afterwards must have been written by the failed call.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(FW_GetRuleString(&bad, 1, buf, sizeof buf), c.status);
    EXPECT_EQ(buf[0], '\0');
  }
  EXPECT_EQ(log.lines().size(), std::size(cases));
}

TEST(AddressString, RendersAddressesAndReportsTheNeededLength) {
  CQrelFWAddressIPv4 a("10.0.0.1", true);
  CQrelFWAddrSetID s("pool", false);
  FWAddress_t addrs[2] = {addressRecord(a), addressRecord(s)};
  const std::string all = "not ip 10.0.0.1addrset pool";
  std::vector<char> buf(all.size() + 1);
  EXPECT_EQ(FW_GetAddressString(addrs, 2, buf.data(), static_cast<uint32_t>(buf.size())), 0u);
  EXPECT_EQ(std::string(buf.data()), all);

  LogCapture log;
  // One byte less than needed. "addrset pool" is 12 characters, 13 with its terminator, which is
  // the figure in the log; the first address stays in the buffer.
  EXPECT_EQ(FW_GetAddressString(addrs, 2, buf.data(), static_cast<uint32_t>(buf.size() - 1)), 8u);
  EXPECT_EQ(log.lines().back(),
            "[WARN] error 8: out of memory while trying to alloc 13 bytes memory\n");
  EXPECT_EQ(std::string(buf.data()), "not ip 10.0.0.1");

  FWAddress_t odd = addrs[0];
  for (uint16_t type : {10, 12}) {
    odd.setType(type);
    EXPECT_EQ(FW_GetAddressString(&odd, 1, buf.data(), static_cast<uint32_t>(buf.size())), 33u);
  }
  EXPECT_EQ(FW_GetAddressString(nullptr, 1, buf.data(), 4), 3u);
}

// Kernel records with a few corrupted bytes: every one renders or is refused
// with a status, the text stays inside the buffer and is terminated.
TEST(RuleString, CorruptedRecordsNeverReadOrWritePastTheirBounds) {
  static const uint8_t options[] = {2, 4, 5, 0xb4};
  CQrelFWRule rule(
      77, 5, 2, new CQrelFWProtocol(true, 6, true, false),
      [] {
        auto* l = new CQrelFWProtocolSpecList(0);
        l->add(new CQrelFWProtocolSpecTCPOptions(0, options, 4, false));
        return l;
      }(),
      new CQrelFWAddressIPv4("10.0.0.1", false),
      [] {
        auto* l = new CQrelFWProtocolSpecList(1);
        l->add(new CQrelFWProtocolSpecL4PortSet(1, "1-9 22 80 443"));
        return l;
      }(),
      nullptr, nullptr,
      new CQrelFWRuleActionDNAT(new CQrelFWAddressIPv4("10.1.1.1", false), 4, 80, 90, 30));
  FWRule_t good;
  ASSERT_TRUE(rule.toMessage(good.raw, sizeof good.raw, nullptr));
  // A fixed seed makes the sequence the same on each run, so a failing round can be reproduced.
  std::mt19937 random(12345);
  LogCapture quiet;
  int rendered = 0;
  for (int round = 0; round < 4000; ++round) {
    FWRule_t bad = good;
    int flips = 1 + static_cast<int>(random() % 4);
    // Overwrites one of the record's 330 bytes with a random value. The same byte may be hit twice
    // or receive its old value, so some rounds change less than others.
    for (int i = 0; i < flips; ++i) bad.raw[random() % 330] = static_cast<uint8_t>(random());
    std::vector<char> buf(200, 'x');
    buf.push_back('#');  // a guard byte the renderer is not given
    FWStatus_t status = FW_GetRuleString(&bad, 1, buf.data(), 200);
    ASSERT_LT(status, FW_STATUS_COUNT);
    ASSERT_EQ(buf[200], '#');
    // Must hold for refused records as well as rendered ones.
    ASSERT_NE(std::memchr(buf.data(), '\0', 200), nullptr);
    rendered += status == 0;
  }
  // Without this the test would still pass if each damaged record were refused and no text were
  // ever produced.
  EXPECT_GT(rendered, 0);
}

}  // namespace
}  // namespace QrelFirewall
