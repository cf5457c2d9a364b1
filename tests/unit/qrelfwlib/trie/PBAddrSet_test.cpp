/*
 * Pins the iteration order and the notion of equality of the address set and the vNIC id set. The
 * tests fill a set in scrambled order and read it back, or insert a near-duplicate and look at the
 * bool that insert returns. The ip and mac helpers turn text into records and report text that
 * does not parse as a test failure; texts goes the other way, so that expected orders can be
 * written as plain lists.
 */
#include "trie/PBAddrSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddressRecordText.h"
#include "support/QrelFWUtilAddress.h"

namespace QrelFirewall {
namespace {

FWAddress_t ip(const char* text) {
  FWAddress_t a{};
  EXPECT_TRUE(string2ip(text, &a)) << text;
  return a;
}

FWAddress_t mac(const char* text) {
  FWAddress_t a{};
  EXPECT_TRUE(string2mac(text, &a)) << text;
  return a;
}

// Ethernet addresses are shown by their first and last byte, so 00:00:00:00:00:02 reads "00:02";
// other types go through ip2string.
std::vector<std::string> texts(const PBAddrSet_t& set) {
  std::vector<std::string> out;
  for (const auto& a : set) {
    char buffer[128];
    if (a.type() == FW_ADDR_ETHER)
      snprintf(buffer, sizeof buffer, "%02x:%02x", a.payload()[0], a.payload()[5]);
    else
      EXPECT_TRUE(ip2string(&a, buffer, sizeof buffer));
    out.push_back(buffer);
  }
  return out;
}

TEST(PBAddrSet, OrdersByTypeThenPayloadBytes) {
  PBAddrSet_t set;
  for (const char* t : {"10.0.0.2", "fe80::1", "10.0.0.0/8", "9.255.255.255", "10.0.0.1",
                        "10.0.0.0/7", "::1", "10.0.0.2"})
    set.insert(ip(t));
  set.insert(mac("00:00:00:00:00:02"));
  set.insert(mac("00:00:00:00:00:01"));
  // Hosts as network-order bytes; a block by address, then prefix.
  EXPECT_EQ(texts(set),
            (std::vector<std::string>{"9.255.255.255", "10.0.0.1", "10.0.0.2", "::1", "fe80::1",
                                      "10.0.0.0/7", "10.0.0.0/8", "00:01", "00:02"}));
}

TEST(PBAddrSet, NegationIsNoPartOfIdentity) {
  PBAddrSet_t set;
  FWAddress_t a = ip("10.1.1.1");
  set.insert(a);
  a.setNegated(true);
  EXPECT_FALSE(set.insert(a).second);
  // Bytes past a type's payload take no part either.
  FWAddress_t b = ip("10.1.1.1");
  b.raw[30] = 7;
  EXPECT_FALSE(set.insert(b).second);
}

TEST(PBAddrSet, AddressSetIdsCompareAsText) {
  PBAddrSet_t set;
  for (const char* id : {"b", "a", "ab"}) {
    FWAddress_t a{};
    a.setType(FW_ADDR_ADDRSET);
    ByteOrder::LE::putText(a.payload(), 0, FWAddress_t::kPayloadSize, id);
    set.insert(a);
  }
  std::vector<std::string> ids;
  // Reading the payload as a C string needs a zero byte after the id.
  for (const auto& a : set) ids.emplace_back(reinterpret_cast<const char*>(a.payload()));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "ab", "b"}));
}

TEST(PBVnicSet, OrdersByLittleEndianHalvesThenIndex) {
  auto vnic = [](uint8_t first, uint8_t eighth, uint8_t ninth, int32_t index) {
    FWVnicId_t v{};
    v.uuid[0] = first;
    v.uuid[7] = eighth;
    v.uuid[8] = ninth;
    v.index = index;
    return v;
  };
  // With byte 0 at 0xff the first half is 255, but with byte 7 at 1 it is 2^56, so the latter
  // comes last.
  PBVnicSet_t set{vnic(0, 1, 0, 0), vnic(0xff, 0, 0, 0), vnic(0, 0, 1, 0), vnic(0, 0, 0, -1),
                  vnic(0, 0, 0, 2)};
  std::vector<FWVnicId_t> order(set.begin(), set.end());
  // Byte 7 is the most significant of the first half; index -1 is the largest.
  std::vector<FWVnicId_t> expected{vnic(0, 0, 0, 2), vnic(0, 0, 0, -1), vnic(0, 0, 1, 0),
                                   vnic(0xff, 0, 0, 0), vnic(0, 1, 0, 0)};
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace QrelFirewall
