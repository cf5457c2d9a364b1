// Address sets through request 15: the kind taken from the members, a set
// created then read back, valid counts and statistics, the clear flag,
// statistics turned off, the shared store, and unknown names.
#include <gtest/gtest.h>

#include "FirewallHost.h"

using namespace SimTest;

namespace {

// Checks the address-set opcodes by sending exact-size bodies to a freshly loaded kFirewallHost
// and reading the answers at fixed offsets. The helpers build address records and query bodies
// whose size follows from the count asked for; an answer reuses that layout and adds the number of
// entries filled in. Ports select whose sets are meant: kA1 and kA2 reach one filter each,
// kSharedPort the store beside them. Opcodes that create, clear or delete change the host, so the
// order of sends within a test matters.
std::vector<uint8_t> address(uint16_t type, std::vector<uint8_t> payload) {
  std::vector<uint8_t> r(40, 0);
  LE::put16(r.data(), 0, type);
  std::copy(payload.begin(), payload.end(), r.begin() + 4);
  return r;
}

// Opcodes 15, 16, 17: name, count at 40, start at 44, clear at 48 (17).
std::vector<uint8_t> addressQuery(const std::string& name, uint32_t count, uint32_t entry,
                                  uint32_t fixed, uint32_t clear = 0) {
  // The body must have room for every entry asked for: three 40-byte addresses after 52 fixed
  // bytes make 172.
  Body body(fixed + entry * count);
  body.name(0, 36, name).word(40, count);
  // Only opcode 17 has 56 fixed bytes; in the 52-byte layouts offset 48 is where the answer's
  // count comes back.
  if (fixed == 56) body.word(48, clear);
  return body;
}

// Opcodes 19, 20: type, count, start or clear.
std::vector<uint8_t> setsQuery(uint32_t type, uint32_t count, uint32_t entry, uint32_t third = 0) {
  return Body(16 + entry * count).word(0, type).word(4, count).word(8, third);
}

class FirewallAddrSets : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kFirewallHost)); }
  // Type 0 counts sets of every kind, 1 those of IP addresses and 2 those of MAC addresses. A set
  // without members shows up under 0 alone, which is why the three counts below are 3, 1 and 1.
  uint32_t countOf(uint32_t type, const Port& port = kA1) {
    return send(host, 18, Body(8).word(0, type), port).word(4);
  }
  Sim::SimHost host;
};

TEST_F(FirewallAddrSets, TheKindIsTheMembers) {
  EXPECT_EQ(countOf(0), 3u);
  EXPECT_EQ(countOf(1), 1u) << "ips, with an IPv6 range among its members";
  EXPECT_EQ(countOf(2), 1u) << "macs";
  const Answer ip = send(host, 19, setsQuery(1, 4, 36), kA1);
  ASSERT_EQ(ip.word(12), 1u);
  EXPECT_EQ(ip.name(16, 36), "ips");
  // Start 1 skips "ips", so two names fill the first two of four 36-byte slots, at 16 and 52.
  const Answer all = send(host, 19, setsQuery(0, 4, 36, 1), kA1);
  ASSERT_EQ(all.word(12), 2u) << "from the second set on";
  EXPECT_EQ(all.name(16, 36), "macs");
  EXPECT_EQ(all.name(52, 36), "empty");
}

TEST_F(FirewallAddrSets, ACreatedSetReadsBack) {
  const std::vector<uint8_t> v6 =
      address(2, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
  const std::vector<uint8_t> v4 = address(1, {192, 168, 0, 1});
  // Two 40-byte records follow the 68 fixed bytes, at 68 and 108. The flag byte 11 is 8 + 3: the
  // low two bits claim a kind that the answer must not echo, while bit 8 has to survive.
  const Answer made =
      send(host, 12,
           Body(68 + 80).name(0, 36, "fresh").word(36, 2).byte(40, 11).bytes(68, v6).bytes(108, v4),
           kA1);
  ASSERT_EQ(made.status, 0u);
  EXPECT_NE(made.body[40] & 3, 3);
  EXPECT_EQ(made.body[40] & 8, 8) << "the other flag bits stay";
  EXPECT_NE(made.word(44), 0u);
  EXPECT_EQ(countOf(1), 2u);
  EXPECT_EQ(send(host, 14, Body(40).name(0, 36, "fresh"), kA1).word(36), 2u);

  // Asks for three although the set holds two; the word at 48 tells how many slots were filled, in
  // the order the addresses were given.
  const Answer got = send(host, 15, addressQuery("fresh", 3, 40, 52), kA1);
  ASSERT_EQ(got.word(48), 2u);
  EXPECT_TRUE(std::equal(v6.begin(), v6.end(), got.body.begin() + 52));
  EXPECT_TRUE(std::equal(v4.begin(), v4.end(), got.body.begin() + 92));
  // Start 1 at offset 44 skips the IPv6 address, so the IPv4 one moves into the first slot.
  const Answer second =
      send(host, 15, Body(52 + 40).name(0, 36, "fresh").word(40, 1).word(44, 1), kA1);
  ASSERT_EQ(second.word(48), 1u);
  EXPECT_TRUE(std::equal(v4.begin(), v4.end(), second.body.begin() + 52));

  // Opcode 45 empties the set but keeps it, so opcode 14 still finds the name and answers 0.
  // Opcode 13 then removes the set itself, and 46 removes those that are left.
  EXPECT_EQ(send(host, 45, Body(44).name(0, 36, "fresh"), kA1).status, 0u);
  EXPECT_EQ(send(host, 14, Body(40).name(0, 36, "fresh"), kA1).word(36), 0u);
  EXPECT_EQ(send(host, 13, Body(40).name(0, 36, "fresh"), kA1).status, 0u);
  EXPECT_EQ(countOf(0), 3u);
  send(host, 46, Body(4), kA1);
  EXPECT_EQ(countOf(0), 0u);
}

TEST_F(FirewallAddrSets, ValidCountsAndAddressStatistics) {
  // Each entry is a 40-byte address and one byte for its valid count, so the second starts at 93
  // and its count is at 133. That count is 0 because the host gives the range as plain text,
  // without "valid".
  const Answer valid = send(host, 16, addressQuery("ips", 2, 41, 52), kA1);
  ASSERT_EQ(valid.word(48), 2u);
  EXPECT_EQ(LE::get16(valid.body.data(), 52), 1u);
  EXPECT_EQ(valid.body[52 + 40], 3u);
  EXPECT_EQ(LE::get16(valid.body.data(), 52 + 41), 4u) << "packed entries: the IPv6 range";
  EXPECT_EQ(valid.body[52 + 81], 0u);

  const Answer stats = send(host, 17, addressQuery("ips", 2, 80, 56), kA1);
  ASSERT_EQ(stats.word(52), 2u);
  const size_t e = 56;
  // in/drop, in/pass, out/drop, out/pass packets, then their bytes.
  const uint64_t expected[] = {1, 3, 5, 7, 2, 4, 6, 8};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(stats.wide(e + 8 * i), expected[i]) << i;
  EXPECT_EQ(stats.word(e + 64), 9u);
  EXPECT_EQ(stats.word(e + 68), 10u);
  EXPECT_EQ(stats.wide(e + 72), 11u);
}

TEST_F(FirewallAddrSets, AClearFlagZeroesWhatItReported) {
  // The flag acts after the answer is filled: this send still reports 1, and the next one finds
  // zeros.
  const Answer first = send(host, 17, addressQuery("ips", 1, 80, 56, 1), kA1);
  EXPECT_EQ(first.wide(56), 1u);
  const Answer after = send(host, 17, addressQuery("ips", 1, 80, 56), kA1);
  for (size_t off = 56; off < 56 + 80; off += 8) EXPECT_EQ(after.wide(off), 0u) << off;

  // The set's record: in/drop at 36, in/pass 44, out/drop 52, out/pass 60.
  const Answer sets = send(host, 20, setsQuery(1, 1, 124, 1), kA1);
  ASSERT_EQ(sets.word(12), 1u);
  EXPECT_EQ(sets.name(16, 36), "ips");
  const uint64_t expected[] = {1, 3, 5, 7, 2, 4, 6, 8, 21, 22, 23};
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(sets.wide(16 + 36 + 8 * i), expected[i]) << i;
  const Answer cleared = send(host, 20, setsQuery(1, 1, 124), kA1);
  ASSERT_EQ(cleared.word(12), 1u);
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(cleared.wide(16 + 36 + 8 * i), 0u) << i;
  EXPECT_EQ(cleared.name(16, 36), "ips");
}

TEST_F(FirewallAddrSets, WithStatisticsOffNoneAreReturned) {
  // The set "quiet" has a match count of 9 in the host, yet it is left out altogether instead of
  // being listed with zeros.
  const Answer none = send(host, 20, setsQuery(0, 4, 124), kA2);
  EXPECT_EQ(none.status, 0u);
  EXPECT_EQ(none.word(12), 0u);
  EXPECT_EQ(countOf(0, kA2), 1u) << "the set itself is there";
}

TEST_F(FirewallAddrSets, TheSharedStoreIsTheHosts) {
  EXPECT_EQ(send(host, 39, Body(4), kA2).word(0), 1u);
  EXPECT_EQ(send(host, 39, Body(4), kA1).word(0), 0u);
  const Answer shared = send(host, 19, setsQuery(0, 4, 36), kSharedPort);
  ASSERT_EQ(shared.word(12), 1u);
  EXPECT_EQ(shared.name(16, 36), "shared-a");
  send(host, 12, Body(68).name(0, 36, "new-shared"), kSharedPort);
  EXPECT_EQ(countOf(0, kSharedPort), 2u);
  EXPECT_EQ(countOf(0, kA2), 1u) << "a filter's own sets stay its own";
  Port otherIndex = kSharedPort;
  otherIndex.index = 0xFFFFFE;
  // Here the device call itself fails with an errno, unlike a firewall status inside an answer.
  EXPECT_EQ(send(host, 39, Body(4), otherIndex).error, ENOENT) << "all-ff names no vNIC";
}

TEST_F(FirewallAddrSets, UnknownNamesAnswerNoAddrSet) {
  const struct {
    uint16_t opcode;
    std::vector<uint8_t> body;
  } cases[] = {
      {13, Body(40).name(0, 36, "nope")},    {14, Body(40).name(0, 36, "nope")},
      {15, addressQuery("nope", 1, 40, 52)}, {16, addressQuery("nope", 1, 41, 52)},
      {17, addressQuery("nope", 1, 80, 56)}, {45, Body(44).name(0, 36, "nope")},
  };
  // The bodies have the exact size for their opcode, since a wrong size would answer 25 before the
  // name mattered.
  for (const auto& c : cases) EXPECT_EQ(send(host, c.opcode, c.body, kA1).status, 29u) << c.opcode;
}

TEST_F(FirewallAddrSets, FaultsShapeTheAnswer) {
  using Sim::Fault;
  using Sim::FaultKind;
  // The 15 in these faults is the device request that carries every firewall opcode, so they also
  // reach opcodes 19 and 20 below. The count of 9 is claimed although "ips" has two addresses and
  // the body has room for one.
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::Count, 9});
  EXPECT_EQ(send(host, 15, addressQuery("ips", 1, 40, 52), kA1).word(48), 9u);
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::NoNul});
  const Answer names = send(host, 19, setsQuery(0, 1, 36), kA1);
  EXPECT_EQ(std::count(names.body.begin() + 16, names.body.end(), 0), 0);
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::NoNul});
  const Answer stats = send(host, 20, setsQuery(0, 1, 124), kA1);
  // Only the 36 name bytes are searched, because the counters after them may hold zero bytes.
  EXPECT_EQ(std::count(stats.body.begin() + 16, stats.body.begin() + 52, 0), 0);
}

}  // namespace
