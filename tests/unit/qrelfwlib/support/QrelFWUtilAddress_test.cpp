/*
 * Checks the functions that read IPv4 and IPv6 addresses, networks, ranges, ports and MAC
 * addresses from text, and ip2string, which turns an address record back into text. Most of the
 * tests walk a table of inputs, accepted and refused, with the input as trace text. Parsed IP
 * addresses are turned back into text by the C library before they are compared, so the
 * expectations do not lean on the code under test.
 */
#include "support/QrelFWUtilAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

std::string v4text(in_addr a) {
  char t[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &a, t, sizeof t);
  return t;
}
std::string v6text(const in6_addr& a) {
  char t[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, &a, t, sizeof t);
  return t;
}

TEST(String2InetAddr, FirstTokenOnly) {
  in_addr a{};
  // The result follows inet_pton: 1 for an address, 0 for text that is none. Leading blanks are
  // skipped and reading stops at the next blank.
  EXPECT_EQ(string2inetaddr(AF_INET, "  10.1.2.3 trailing words", &a), 1);
  EXPECT_EQ(v4text(a), "10.1.2.3");
  EXPECT_EQ(string2inetaddr(AF_INET, "   ", &a), 0);
  EXPECT_EQ(string2inetaddr(AF_INET, "", &a), 0);
  EXPECT_EQ(string2inetaddr(AF_INET, "10.1.2", &a), 0);
  in6_addr b{};
  // 45 characters is the longest IPv6 text and is taken; 46 is refused unparsed.
  std::string longest = "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255";
  ASSERT_EQ(longest.size(), 45u);
  EXPECT_EQ(string2inetaddr(AF_INET6, longest.c_str(), &b), 1);
  EXPECT_EQ(string2inetaddr(AF_INET6, (longest + "5").c_str(), &b), 0);
  // A token far beyond any address length must be refused by its length and not copied into a
  // fixed buffer.
  std::string huge(5000, 'f');
  EXPECT_EQ(string2inetaddr(AF_INET6, huge.c_str(), &b), 0);
}

// IPv4 texts are read without the C library: it stays the witness of
// which texts are addresses and what they are.
TEST(String2InetAddr, IPv4AsTheCLibraryReadsIt) {
  const char* const kTexts[] = {
      "0.0.0.0",   "255.255.255.255", "10.1.2.3",    "1.2.3.04", "01.2.3.4",      "0.0.0.00",
      "1.2.3.256", "1.2.3.1000",      "300.1.1.1",   "1.2.3",    "1.2.3.4.5",     "1.2.3.4.",
      ".1.2.3.4",  "1..2.3",          "1.2.3.-4",    "1.2.3.4a", "a1.2.3.4",      "1.2.3.4/24",
      "0x1.2.3.4", "1.2.3.4:80",      "2001:db8::1", "1.2.3. 4", "12345678.1.1.1"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    in_addr expected{}, got{};
    // The C library's answer, 1 or 0, is the expected result, so the table needs no expected
    // column.
    const int witness = inet_pton(AF_INET, text, &expected);
    ASSERT_EQ(string2inetaddr(AF_INET, text, &got), witness);
    if (witness == 1) {
      EXPECT_EQ(got.s_addr, expected.s_addr);
    }
    // Surrounding blanks must not change the answer. For "1.2.3. 4" the first token is "1.2.3.",
    // which is refused just like the whole text.
    const std::string blanked = std::string(" \t") + text + "\n";
    ASSERT_EQ(string2inetaddr(AF_INET, blanked.c_str(), &got), witness) << "blanks around";
  }
}

TEST(String2IPv4Net, NetworksMasksAndRanges) {
  struct {
    const char* text;
    bool ok;
    const char* address;
    const char* second;
    int isRange;
  } cases[] = {
      {"10.1.2.3/24", true, "10.1.2.0", "255.255.255.0", 0},
      {"10.1.2.3", true, "10.1.2.3", "255.255.255.255", 0},
      {"10.0.0.1/255.0.255.0", true, "10.0.0.0", "255.0.255.0", 0},
      {"10.1.2.3/255.0.255.0", true, "10.0.2.0", "255.0.255.0", 0},
      {"10.0.0.1/0", true, "0.0.0.0", "0.0.0.0", 0},
      {"10.0.0.1-10.0.0.9", true, "10.0.0.1", "10.0.0.9", 1},
      {"10.0.0.1 - 10.0.0.9", true, "10.0.0.1", "10.0.0.9", 1},
      {"10.0.0.5-10.0.0.1", false, nullptr, nullptr, 1},
      {"10.0.0.5-10.0.0.5", false, nullptr, nullptr, 1},
      {"10.0.0.5-24", false, nullptr, nullptr, 1},
      {"10.0.0.1/33", false, nullptr, nullptr, 0},
      {"10.0.0.1/", false, nullptr, nullptr, 0},
      {"10.0.0/8", false, nullptr, nullptr, 0},
      {"fe80::1", false, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    in_addr a{}, m{};
    int isRange = -1;
    EXPECT_EQ(string2ipv4net(c.text, &a, &m, &isRange), c.ok);
    EXPECT_EQ(isRange, c.isRange);
    if (c.ok) {
      EXPECT_EQ(v4text(a), c.address);
      EXPECT_EQ(v4text(m), c.second);
    }
  }
  in_addr a, m;
  int r;
  EXPECT_FALSE(string2ipv4net(nullptr, &a, &m, &r));
}

TEST(String2IPv6Net, NetworksAndRangesWithinOne64BitPrefix) {
  struct {
    const char* text;
    bool ok;
    const char* address;
    // As for IPv4, a mask or an upper end. Both ends of a range must share their first 64 bits:
    // 2001:db8:: to 2001:db9:: is refused although it rises.
    const char* second;
  } cases[] = {
      {"2001:db8::1/64", true, "2001:db8::", "ffff:ffff:ffff:ffff::"},
      {"2001:db8::1", true, "2001:db8::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"2001:db8::1-2001:db8::ff", true, "2001:db8::1", "2001:db8::ff"},
      {"2001:db8::1-2001:db9::ff", false, nullptr, nullptr},
      {"2001:db8::ff-2001:db8::1", false, nullptr, nullptr},
      {"2001:db8::1/129", false, nullptr, nullptr},
      {"10.0.0.1/8", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    in6_addr a{}, m{};
    int isRange = -1;
    EXPECT_EQ(string2ipv6net(c.text, &a, &m, &isRange), c.ok);
    if (c.ok) {
      EXPECT_EQ(v6text(a), c.address);
      EXPECT_EQ(v6text(m), c.second);
    }
  }
}

TEST(String2IPv4Port, AddressColonPort) {
  in_addr a{};
  uint16_t port = 0;
  ASSERT_TRUE(string2ipv4port("192.168.1.2:8080", &a, &port));
  EXPECT_EQ(v4text(a), "192.168.1.2");
  EXPECT_EQ(port, 8080);
  EXPECT_FALSE(string2ipv4port("192.168.1.2", &a, &port));
  EXPECT_FALSE(string2ipv4port("192.168.1.2:", &a, &port));
  // A port above 65535 must be refused; cut to 16 bits, 70000 would quietly become 4464.
  EXPECT_FALSE(string2ipv4port("192.168.1.2:70000", &a, &port));
  EXPECT_FALSE(string2ipv4port("host:80", &a, &port));
}

TEST(String2MacMask, SeparatorsAndMask) {
  struct {
    const char* text;
    bool ok;
    // The address after masking: 00:11:22:33:44:55 under ff:ff:ff:00:00:00 keeps its first three
    // bytes and zeroes the rest. Without a mask, all six mask bytes are 255. The mask has to use
    // the same separator as the address.
    uint8_t mac[6];
    uint8_t mask[6];
  } cases[] = {
      {"00:11:22:33:44:55",
       true,
       {0, 0x11, 0x22, 0x33, 0x44, 0x55},
       {255, 255, 255, 255, 255, 255}},
      {"00-11-22-33-44-55",
       true,
       {0, 0x11, 0x22, 0x33, 0x44, 0x55},
       {255, 255, 255, 255, 255, 255}},
      {"00:11:22:33:44:55/ff:ff:ff:00:00:00",
       true,
       {0, 0x11, 0x22, 0, 0, 0},
       {255, 255, 255, 0, 0, 0}},
      {"aa-bb-cc-dd-ee-ff/ff-ff-00-00-00-ff",
       true,
       {0xaa, 0xbb, 0, 0, 0, 0xff},
       {255, 255, 0, 0, 0, 255}},
      {"00:11:22:33:44:55/ff-ff-ff-00-00-00", false, {}, {}},
      {"00:11:22:33:44", false, {}, {}},
      {"zz:11:22:33:44:55", false, {}, {}},
      {"", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t mac[6], mask[6];
    EXPECT_EQ(string2macmask(c.text, mac, mask), c.ok);
    if (c.ok) {
      EXPECT_EQ(0, std::memcmp(mac, c.mac, 6));
      EXPECT_EQ(0, std::memcmp(mask, c.mask, 6));
    }
  }
}

// The whole readers, which setflowexclusion and gre share, take each group
// as hex digits only whose value fits a byte, and blanks only around the
// MAC.  string2macmask, which reads the daemon's file, still reads what it
// read: a "0x" prefix, a blank or a sign before a group, and a group's low
// byte.
TEST(String2MacMaskWhole, GroupsAreReadAsWritten) {
  struct {
    const char* text;
    // Whether string2macmask takes the text, and whether the whole readers do. The latter go by
    // value and not by digit count: "011" passes as 0x11, while "101" is refused, although
    // string2macmask reads its low byte as 1.
    bool plain, whole;
    uint8_t mac[6];  // what string2macmask reads
  } cases[] = {
      {"00:11:22:33:44:55", true, true, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"AA-bb-CC-dd-EE-ff", true, true, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
      {"0:1:2:a:B:f", true, true, {0, 1, 2, 0xa, 0xb, 0xf}},
      {"000:011:22:33:44:55", true, true, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {" 00:11:22:33:44:55/ff:ff:ff:00:00:00\t", true, true, {0, 0x11, 0x22, 0, 0, 0}},
      {"aa-bb-cc-dd-ee-ff/ff-ff-00-00-00-0ff", true, true, {0xaa, 0xbb, 0, 0, 0, 0xff}},
      {"0x:11:22:33:44:55", true, false, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"00-11-22-33-44-0X", true, false, {0, 0x11, 0x22, 0x33, 0x44, 0}},
      {"0x1:11:22:33:44:55", true, false, {1, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"00:11:22:33:44:55/ff:ff:0x:00:00:00", true, false, {0, 0x11, 0, 0, 0, 0}},
      {"00:11:22:33:44: 55", true, false, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"00:11:22:33:44:+5", true, false, {0, 0x11, 0x22, 0x33, 0x44, 5}},
      {"00-11-22-33-44--1", true, false, {0, 0x11, 0x22, 0x33, 0x44, 0xff}},
      {"00:11:22:33:44:101", true, false, {0, 0x11, 0x22, 0x33, 0x44, 1}},
      {"00:11:22:33:44:55 junk", true, false, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"00:11:22:33:44:55:66", true, false, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"00:11-22-33-44-55", false, false, {}},
      {"00:11:22:33:44", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t plain[6] = {}, plainMask[6], whole[6] = {}, wholeMask[6], bare[6] = {};
    ASSERT_EQ(string2macmask(c.text, plain, plainMask), c.plain);
    if (c.plain) {
      EXPECT_EQ(0, std::memcmp(plain, c.mac, 6));
    }
    EXPECT_EQ(string2macmaskwhole(c.text, whole, wholeMask), c.whole);
    const bool masked = std::strchr(c.text, '/') != nullptr;
    // string2macwhole reads a bare address, so it refuses text with a mask even where
    // string2macmaskwhole accepts it.
    EXPECT_EQ(string2macwhole(c.text, bare), c.whole && !masked);
    if (!c.whole) continue;
    // On text that both accept, the strict and the lenient reader must agree byte for byte, the
    // mask included.
    EXPECT_EQ(0, std::memcmp(whole, plain, 6));
    EXPECT_EQ(0, std::memcmp(wholeMask, plainMask, 6));
    if (!masked) {
      EXPECT_EQ(0, std::memcmp(bare, plain, 6));
    }
  }
}

FWAddress_t record(uint16_t type, int family, const char* text, int prefix) {
  // Starts zeroed, then takes the type and the address bytes. The prefix is stored only for the
  // two CIDR types, each at its own offset; for other types the argument is ignored.
  FWAddress_t r{};
  r.setType(type);
  inet_pton(family, text, r.payload());
  if (type == FW_ADDR_IPV4_CIDR)
    r.raw[FWAddress_t::kIPv4PrefixOffset] = static_cast<uint8_t>(prefix);
  if (type == FW_ADDR_IPV6_CIDR)
    r.raw[FWAddress_t::kIPv6PrefixOffset] = static_cast<uint8_t>(prefix);
  return r;
}

TEST(Ip2String, EachTypeFitsExactlyAndOneByteShortIsCut) {
  struct {
    FWAddress_t rec;
    const char* text;
  } cases[] = {
      {record(FW_ADDR_IPV4, AF_INET, "10.0.0.1", 0), "10.0.0.1"},
      {record(FW_ADDR_IPV6, AF_INET6, "fe80::1", 0), "fe80::1"},
      {record(FW_ADDR_IPV4_CIDR, AF_INET, "10.0.0.0", 8), "10.0.0.0/8"},
      {record(FW_ADDR_IPV6_CIDR, AF_INET6, "2001:db8::", 48), "2001:db8::/48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const uint32_t exact = static_cast<uint32_t>(std::strlen(c.text) + 1);
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_TRUE(ip2string(&c.rec, buffer, exact));
    EXPECT_STREQ(buffer, c.text);
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_FALSE(ip2string(&c.rec, buffer, exact - 1));
    EXPECT_EQ(std::string(buffer), std::string(c.text).substr(0, exact - 2));
    EXPECT_EQ(buffer[exact - 1], 'X');  // nothing past the given size
  }
  // A range record is a type that ip2string does not render. It must answer with an exception and
  // not with false, which here means that the text was cut.
  FWAddress_t range = record(FW_ADDR_IPV4_RANGE, AF_INET, "10.0.0.1", 0);
  char buffer[64];
  try {
    ip2string(&range, buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (const CQrelFWException& e) {
    EXPECT_EQ(e.getCode(), 7u);
    EXPECT_STREQ(e.what(), "unsupported ip address type");
  }
}

}  // namespace
}  // namespace QrelFirewall
