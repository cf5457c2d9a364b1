/*
 * Checks the lists of rules, ids and connections: what they keep, how they print and which bytes
 * they write. The rule list keeps the order of insertion, while the id and connection lists sort
 * their entries and drop duplicates. Each writer refuses a buffer one byte too short.
 */
#include <gtest/gtest.h>

#include <memory>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWConnectionList.h"
#include "model/QrelFWIDList.h"
#include "model/QrelFWRuleList.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

// Builds a small inbound TCP rule. The null arguments stand for parts left out, and the rule
// prints "from any to any". The tests pass the result to addRule() and do not delete it.
CQrelFWRule* rule(uint32_t id) {
  return new CQrelFWRule(id, 0, 1, new CQrelFWProtocol(true, 6, true, false), nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
}

TEST(RuleList, WritesRulesInOrderAndPrintsOnePerLine) {
  CQrelFWRuleList empty;
  uint32_t written = 9;
  EXPECT_EQ(empty.getMsgSize(), 0u);
  // An empty list needs no bytes, so even a null buffer is accepted, and written is set to 0.
  EXPECT_TRUE(empty.toMessage(nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(empty.toString(), "");

  FWRuleSetID_t name = {};
  std::strcpy(name.id, "rs1");
  CQrelFWRuleList list(name);
  EXPECT_TRUE(list.addRule(rule(20)));
  EXPECT_TRUE(list.addRule(rule(10)));
  EXPECT_EQ(list.getType(), 17u);
  EXPECT_EQ(list.getRuleCount(), 2);
  // Each rule takes 330 bytes, so the second one starts at byte 330. Rule 20 was added first and
  // stays ahead of rule 10 in both text and bytes.
  EXPECT_EQ(list.getMsgSize(), 660u);
  EXPECT_EQ(list.toString(),
            "rule 20 at 0 in protocol tcp from any to any accept;\n"
            "rule 10 at 0 in protocol tcp from any to any accept;\n");
  std::vector<uint8_t> buf(660);
  EXPECT_FALSE(list.toMessage(buf.data(), 659, &written));
  EXPECT_TRUE(list.toMessage(buf.data(), 660, &written));
  EXPECT_EQ(written, 660u);
  EXPECT_EQ(hex(buf.data(), 0, 4), "14 00 00 00");
  EXPECT_EQ(hex(buf.data(), 330, 4), "0a 00 00 00");
}

TEST(IDList, KeepsDistinctIdsAscendingAndPrintsThemUnsigned) {
  CQrelFWIDList ids;
  EXPECT_EQ(ids.toString(), "{}");
  // Adding 5 a second time also returns true, but the count stays at 3.
  for (uint32_t id : {5u, 1u, 5u, 3u}) EXPECT_TRUE(ids.add(id));
  EXPECT_EQ(ids.getCount(), 3u);
  EXPECT_EQ(ids.getType(), 81u);
  EXPECT_EQ(ids.toString(), "{1,3,5}");
  uint8_t buf[16] = {};
  uint32_t written = 0;
  EXPECT_FALSE(ids.toMessage(buf, 11, &written));
  EXPECT_TRUE(ids.toMessage(buf, 12, &written));
  EXPECT_EQ(written, 12u);
  EXPECT_EQ(hex(buf, 0, 12), "01 00 00 00 03 00 00 00 05 00 00 00");
  // Both values have the top bit set. Treated as signed they would print as negative and sort
  // ahead of 1.
  ids.add(4294967295u);
  ids.add(2147483648u);
  EXPECT_EQ(ids.toString(), "{1,3,5,2147483648,4294967295}");
}

// Builds a 40-byte record with the source address at 0, the destination at 16 and the ports at 32
// and 34, high byte first. An IPv4 address fills only the first 4 of its 16 bytes, and the rest
// stay zero. The record goes to the list, and the tests do not delete it.
FWConnection_t* connection(const char* src, uint16_t sport, const char* dst, uint16_t dport,
                           int family = AF_INET) {
  auto* c = new FWConnection_t();
  std::memset(c->raw, 0, sizeof c->raw);
  EXPECT_EQ(inet_pton(family, src, c->raw), 1);
  EXPECT_EQ(inet_pton(family, dst, c->raw + 16), 1);
  ByteOrder::BE::put16(c->raw, 32, sport);
  ByteOrder::BE::put16(c->raw, 34, dport);
  return c;
}

TEST(ConnectionList, KeepsDistinctRecordsInByteOrder) {
  CQrelFWConnectionList list;
  EXPECT_EQ(list.toString(), "{}");
  list.add(connection("10.0.0.3", 5353, "10.0.0.4", 53));
  list.add(connection("10.0.0.1", 1234, "10.0.0.2", 80));
  // Byte for byte the same as the record before it, so only one of the two is kept.
  list.add(connection("10.0.0.1", 1234, "10.0.0.2", 80));
  EXPECT_EQ(list.getCount(), 2u);
  EXPECT_EQ(list.getType(), 80u);
  EXPECT_EQ(list.toString(),
            "{ from 10.0.0.1:1234 to 10.0.0.2:80, from 10.0.0.3:5353 to 10.0.0.4:53}");
  uint8_t buf[80];
  uint32_t written = 0;
  EXPECT_FALSE(list.toMessage(buf, 79, &written));
  EXPECT_TRUE(list.toMessage(buf, 80, &written));
  EXPECT_EQ(written, 80u);
  EXPECT_EQ(hex(buf, 0, 4), "0a 00 00 01");
  // Port 1234 is 0x04d2 and port 80 is 0x0050.
  EXPECT_EQ(hex(buf, 32, 4), "04 d2 00 50");
  EXPECT_EQ(hex(buf, 40, 4), "0a 00 00 03");
}

TEST(ConnectionList, CarriesAndPrintsIPv6Connections) {
  CQrelFWConnectionList list;
  list.add(connection("2001:db8::1", 40000, "2001:db8::2", 443, AF_INET6));
  list.add(connection("::1", 1, "::1", 2, AF_INET6));
  FWConnection_t* tail = connection("10.0.0.1", 1, "10.0.0.2", 2);
  tail->raw[39] = 0x7f;  // carried unchanged
  list.add(tail);
  EXPECT_EQ(list.toString(),
            "{ from [::1]:1 to [::1]:2, from 10.0.0.1:1 to 10.0.0.2:2, from [2001:db8::1]:40000 "
            "to [2001:db8::2]:443}");
  uint8_t buf[120];
  ASSERT_TRUE(list.toMessage(buf, sizeof buf, nullptr));
  EXPECT_EQ(hex(buf, 0, 16), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
  // The IPv4 record is second and starts at byte 40, so its last byte, 39, is at 79.
  EXPECT_EQ(buf[79], 0x7f);
  EXPECT_EQ(hex(buf, 80, 16), "20 01 0d b8 00 00 00 00 00 00 00 00 00 00 00 01");
}

TEST(SmallLists, OrderByTypeOnly) {
  CQrelFWConnectionList c1, c2;
  CQrelFWIDList i1;
  // Type 80 of the connection list is below type 81 of the id list. Two lists of the same type
  // cannot be ordered, and comparing them throws status 7.
  EXPECT_TRUE(c1.compare(&i1));
  EXPECT_FALSE(i1.compare(&c1));
  EXPECT_EQ(refusal([&] { c1.compare(&c2); }).status, 7u);
}

}  // namespace
}  // namespace QrelFirewall
