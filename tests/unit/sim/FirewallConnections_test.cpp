// A filter's connections through request 15: counted, paged from a start,
// cleared, and never more records written than asked for; and the
// connection-attribute request, kept as it arrived when its area matches
// its counts.
#include <gtest/gtest.h>

#include "FirewallSettingsHost.h"
#include "model/Faults.h"

using namespace SimTest;
using Sim::Fault;
using Sim::FaultKind;

namespace {

// Checks how a filter's connections are listed, counted and cleared, and how a
// connection-attribute request is checked before it is kept. Queries go through send to the host
// loaded from kSettingsHost, and their answers are read at fixed offsets in records of this size.
// The attribute tests build a raw area and a request around it, then look at the outcome through
// the host's "show" output. Byte order is mixed within one message, so the tests pick LE or BE for
// each field.
constexpr size_t kRecord = 246;

std::vector<uint8_t> statQuery(uint32_t count, uint64_t start) {
  Body body(20 + kRecord * count);
  body.word(0, 1).word(12, count);
  std::vector<uint8_t> bytes = body;
  // The start takes bytes 4 to 11 between two host-order words, so it is written big-endian once
  // the body has become plain bytes.
  ByteOrder::BE::put64(bytes.data(), 4, start);
  return bytes;
}

class FirewallConnections : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kSettingsHost)); }
  uint32_t count() { return send(host, 21, Body(8), kSettingsPort).word(4); }
  // The state is asked for anew on each call, so a test sees what its last request left behind.
  nlohmann::json shown() {
    std::string out;
    host.control({"show"}, out);
    return nlohmann::json::parse(out)["firewalls"][0];
  }
  Sim::SimHost host;
};

TEST_F(FirewallConnections, PagedFromABigEndianStart) {
  // Room for four and start 1 of three connections gives two records, the second one 246 bytes
  // after the first.
  const Answer a = send(host, 22, statQuery(4, 1), kSettingsPort);
  ASSERT_EQ(a.status, 0u);
  ASSERT_EQ(a.word(16), 2u) << "the second and third of three";
  const uint8_t* v6 = a.body.data() + 20;
  EXPECT_EQ(ByteOrder::BE::get64(v6, 0), 2u);
  // Protocol 17 is UDP.
  EXPECT_EQ(v6[86], 17);
  EXPECT_EQ(v6[87], 10) << "IPv6";
  EXPECT_EQ(ByteOrder::BE::get16(v6, 88), 0x86ddu);
  EXPECT_EQ(v6[142 + 15], 1) << "source 2001:db8::1 at 142";
  EXPECT_EQ(v6[158 + 15], 2) << "destination 2001:db8::2 at 158";
  EXPECT_EQ(ByteOrder::BE::get16(v6, 178), 53u);
  EXPECT_EQ(ByteOrder::BE::get16(v6, 180), 5353u);
  const uint8_t* icmp = v6 + kRecord;
  EXPECT_EQ(icmp[86], 1);
  EXPECT_EQ(LE::get32(icmp, 146), LE::get32(std::vector<uint8_t>{10, 0, 0, 3}.data(), 0));

  const Answer first = send(host, 22, statQuery(1, 0), kSettingsPort);
  ASSERT_EQ(first.word(16), 1u);
  EXPECT_EQ(LE::get64(first.body.data(), 20 + 102), 1u) << "counters in host order";
  EXPECT_EQ(LE::get64(first.body.data(), 20 + 126), 4u);
  EXPECT_EQ(send(host, 22, statQuery(2, 3), kSettingsPort).word(16), 0u) << "past the end";
}

TEST_F(FirewallConnections, ClearingAnswersHowManyWent) {
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(send(host, 37, Body(4), kSettingsPort).word(0), 3u);
  EXPECT_EQ(count(), 0u);
  // Clearing an empty table succeeds and answers 0.
  EXPECT_EQ(send(host, 37, Body(4), kSettingsPort).word(0), 0u);
  EXPECT_TRUE(shown()["connections"].empty());
}

TEST_F(FirewallConnections, ACountFaultClaimsMoreThanWereAskedFor) {
  host.faults().add(Fault{Platform::DeviceKind::Qrel, 15, FaultKind::Count, 9, 1, 22});
  const Answer a = send(host, 22, statQuery(1, 0), kSettingsPort);
  EXPECT_EQ(a.word(16), 9u);
  // The claim of 9 must not make the answer grow: 20 + 246 = 266 bytes, as asked for.
  EXPECT_EQ(a.body.size(), 20 + kRecord) << "one record's room, one record written";
}

// Attributes, newest first: a text (id 4) and a number (id 4, op 1).
std::vector<uint8_t> attributeArea(uint32_t textType = 2) {
  // Each attribute has a 10-byte header (id at 0, type at 4, number of values at 8) and then its
  // values. The text takes 131 bytes, so the second header starts at 141; its value is a 4-byte op
  // and an 8-byte number, which ends the area at 163.
  std::vector<uint8_t> area(10 + 131 + 10 + 12, 0);
  LE::put32(area.data(), 0, 4);
  LE::put32(area.data(), 4, textType);
  LE::put16(area.data(), 8, 1);
  LE::putText(area.data(), 12, 129, "STRING2");
  uint8_t* number = area.data() + 141;
  LE::put32(number, 0, 4);
  LE::put32(number, 4, 1);
  LE::put16(number, 8, 1);
  LE::put32(number, 10, 1);
  LE::put64(number, 14, 77);
  return area;
}

// The count and byte total are passed apart from the area, so that a test can make them disagree
// with it.
std::vector<uint8_t> attributeRequest(uint16_t count, uint16_t bytes,
                                      const std::vector<uint8_t>& area) {
  Body body(56 + area.size());
  body.word(0, 1).word(8, 0xabcd).bytes(12, {10, 0, 0, 1}).bytes(28, {10, 0, 0, 2});
  // The ports are in network order: 0x1f90 is 8080 and 0x0050 is 80.
  body.bytes(44, {0x1f, 0x90, 0x00, 0x50}).byte(48, 2 << 1).byte(51, 6);
  std::vector<uint8_t> bytesOut = body;
  LE::put16(bytesOut.data(), 52, count);
  LE::put16(bytesOut.data(), 54, bytes);
  std::copy(area.begin(), area.end(), bytesOut.begin() + 56);
  return bytesOut;
}

TEST_F(FirewallConnections, AnAttributeRequestIsKeptAsItArrived) {
  const std::vector<uint8_t> area = attributeArea();
  const auto size = static_cast<uint16_t>(area.size());
  ASSERT_EQ(send(host, 49, attributeRequest(2, size, area), kSettingsPort).status, 0u);
  const nlohmann::json got = shown()["lastAttributes"];
  EXPECT_EQ(got["word"], 0xabcd);
  EXPECT_EQ(got["connection"]["from"], "ip 10.0.0.1");
  EXPECT_EQ(got["connection"]["to"], "ip 10.0.0.2");
  EXPECT_EQ(got["connection"]["fromPort"], 8080) << "network order";
  EXPECT_EQ(got["connection"]["toPort"], 80);
  EXPECT_EQ(got["connection"]["flags"], 4);
  EXPECT_EQ(got["connection"]["protocol"], 6);
  EXPECT_EQ(got["attributeCount"], 2);
  EXPECT_EQ(got["attributeBytes"], 163);
  EXPECT_EQ(got["attributes"][0]["values"][0], "STRING2");
  EXPECT_EQ(got["attributes"][1]["id"], 4);
  EXPECT_EQ(got["attributes"][1]["values"][0]["op"], 1);
  EXPECT_EQ(got["attributes"][1]["values"][0]["value"], 77);
}

TEST_F(FirewallConnections, AnAreaThatDoesNotMatchItsCountsIsABadMessage) {
  const std::vector<uint8_t> area = attributeArea();
  const auto size = static_cast<uint16_t>(area.size());
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  // The area keeps its 163 bytes in each case. One attribute too few leaves the last 22 bytes
  // unclaimed, one too many would need a header past the end, and type 5 has no known value size.
  const Case cases[] = {
      {"byte total one short", attributeRequest(2, size - 1, area)},
      {"byte total one over", attributeRequest(2, size + 1, area)},
      {"one attribute too few", attributeRequest(1, size, area)},
      {"one attribute too many", attributeRequest(3, size, area)},
      {"an unknown value type", attributeRequest(2, size, attributeArea(5))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send(host, 49, c.body, kSettingsPort).status, 25u) << c.what;
  EXPECT_TRUE(shown()["lastAttributes"].is_null()) << "nothing kept";
  // No attributes at all is a valid request, as long as both numbers are zero and the body ends at
  // 56.
  EXPECT_EQ(send(host, 49, attributeRequest(0, 0, {}), kSettingsPort).status, 0u);
}

}  // namespace
