// The address-set calls of the flat interface against a canned kernel.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWAddrSets.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Checks what the address-set calls refuse, what bytes they send and what they copy back to the
// caller. Apart from the null-handle test, the tests talk to a CannedPeer: its opcodes and bodies
// show what was sent, and a handler, where one is given, writes the reply body by opcode and
// returns the status. Most tests are tables of lambdas run by one loop, so calls with different
// signatures share the same expectations. Output buffers are filled with 0xab beforehand wherever
// a test must prove that bytes were left alone.
FWAddrSetID_t as(const std::string& text) {
  return idOf<FWAddrSetID_t>(text);
}

// The value starts zeroed, so a null text leaves the payload all zero and the family unused. The
// Ethernet entry below is built that way, since only its type matters there.
FWAddress_t address(uint16_t type, int family, const char* text) {
  FWAddress_t a{};
  a.setType(type);
  if (text) inet_pton(family, text, a.payload());
  return a;
}

// The rows also carry null outputs, a maximum of 0 or a type of 9. Getting the handle status back
// therefore shows that the handle is tested ahead of the other arguments.
TEST(AddrSetWrappers, ANullHandleIsRefusedBeforeAnythingElse) {
  const FWAddrSetID_t a = as("a");
  const std::pair<const char*, std::function<FWStatus_t()>> calls[] = {
      {"create", [&] { return FW_CreateAddrSet(nullptr, nullptr, nullptr, a, 9, 0, nullptr); }},
      {"count", [&] { return FW_GetAddrSetCount(nullptr, nullptr, nullptr, 9, nullptr); }},
      {"list",
       [&] { return FW_GetAddrSetList(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr); }},
      {"destroy", [&] { return FW_DestroyAddrSet(nullptr, nullptr, nullptr, a, nullptr); }},
      {"destroy all", [&] { return FW_DestroyAllAddrSet(nullptr, nullptr, nullptr, nullptr); }},
      {"clear", [&] { return FW_ClearAddrSet(nullptr, nullptr, nullptr, a, nullptr); }},
      {"size", [&] { return FW_GetAddrSetSize(nullptr, nullptr, nullptr, a, nullptr); }},
      {"addresses",
       [&] {
         return FW_GetAddressOfAddrSet(nullptr, nullptr, nullptr, a, 0, 0, nullptr, nullptr);
       }},
      {"valid",
       [&] {
         return FW_GetAddrValidOfAddrSet(nullptr, nullptr, nullptr, a, 0, 0, nullptr, nullptr);
       }},
      {"address stats",
       [&] {
         return FW_GetAddressStatOfAddrSet(nullptr, nullptr, nullptr, a, 0, 0, 0, nullptr, nullptr);
       }},
      {"stat list",
       [&] { return FW_GetAddrSetStatList(nullptr, nullptr, nullptr, 9, 0, 0, nullptr, nullptr); }},
      {"shared", [&] { return FW_GetSharedAddrSet(nullptr, nullptr, nullptr, nullptr); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), FW_STATUS_INVALID_LIB_HANDLE) << name;
}

// Here the handle is good and the buffers are real, so the argument a row spoils is what causes
// the refusal. A null address array is refused even with a count of 0, whereas
// CreateMarksIPv6SetsAndRefusesWrongKinds passes a real array with count 0 and succeeds.
TEST(AddrSetWrappers, RefuseBadArgumentsBeforeSending) {
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  const FWAddrSetID_t a = as("a");
  uint32_t word = 0;
  FWAddress_t addrs[1];
  FWAddrValid_t valid[1];
  FWAddressStat_t stats[1];
  FWAddrSetStat_t setStats[1];
  char names[36];
  const std::pair<const char*, std::function<FWStatus_t()>> rows[] = {
      {"create: no addresses",
       [&] { return FW_CreateAddrSet(lib, nullptr, nullptr, a, 1, 0, nullptr); }},
      {"count", [&] { return FW_GetAddrSetCount(lib, nullptr, nullptr, 1, nullptr); }},
      {"list: max 0",
       [&] { return FW_GetAddrSetList(lib, nullptr, nullptr, 1, 0, 0, names, &word); }},
      {"list: names",
       [&] { return FW_GetAddrSetList(lib, nullptr, nullptr, 1, 1, 0, nullptr, &word); }},
      {"list: count",
       [&] { return FW_GetAddrSetList(lib, nullptr, nullptr, 1, 1, 0, names, nullptr); }},
      {"destroy", [&] { return FW_DestroyAddrSet(lib, nullptr, nullptr, a, nullptr); }},
      {"destroy all", [&] { return FW_DestroyAllAddrSet(lib, nullptr, nullptr, nullptr); }},
      {"clear", [&] { return FW_ClearAddrSet(lib, nullptr, nullptr, a, nullptr); }},
      {"size", [&] { return FW_GetAddrSetSize(lib, nullptr, nullptr, a, nullptr); }},
      {"addresses: out",
       [&] { return FW_GetAddressOfAddrSet(lib, nullptr, nullptr, a, 1, 0, nullptr, &word); }},
      {"addresses: max 0",
       [&] { return FW_GetAddressOfAddrSet(lib, nullptr, nullptr, a, 0, 0, addrs, &word); }},
      {"valid: count",
       [&] { return FW_GetAddrValidOfAddrSet(lib, nullptr, nullptr, a, 1, 0, valid, nullptr); }},
      {"address stats: max 0",
       [&] { return FW_GetAddressStatOfAddrSet(lib, nullptr, nullptr, a, 0, 0, 0, stats, &word); }},
      {"stat list: out",
       [&] { return FW_GetAddrSetStatList(lib, nullptr, nullptr, 0, 1, 0, nullptr, &word); }},
      {"stat list: max 0",
       [&] { return FW_GetAddrSetStatList(lib, nullptr, nullptr, 0, 0, 0, setStats, &word); }},
      {"shared", [&] { return FW_GetSharedAddrSet(lib, nullptr, nullptr, nullptr); }},
  };
  for (const auto& [name, call] : rows) EXPECT_EQ(call(), FW_STATUS_INVALID_ARGUMENT) << name;
  // The status alone would not tell a refusal made locally from one made after a request had gone
  // out.
  EXPECT_TRUE(peer.opcodes.empty());
}

// The body is 68 bytes plus 40 for each address: 68 for none, 108 for one, 148 for two. The byte
// at offset 40 holds the flags, 3 for IPv4 only and 11 (3 + 8) as soon as one member is IPv6, even
// when another is IPv4.
TEST(AddrSetWrappers, CreateMarksIPv6SetsAndRefusesWrongKinds) {
  CannedPeer peer;
  const FWAddress_t v4[] = {address(FW_ADDR_IPV4, AF_INET, "10.0.0.1")};
  const FWAddress_t v6[] = {address(FW_ADDR_IPV4, AF_INET, "10.0.0.1"),
                            address(FW_ADDR_IPV6, AF_INET6, "fe80::1")};
  ASSERT_EQ(FW_CreateAddrSet(peer.lib(), nullptr, nullptr, as("v4"), 1, 1, v4), FW_STATUS_OK);
  ASSERT_EQ(FW_CreateAddrSet(peer.lib(), nullptr, nullptr, as("v6"), 1, 2, v6), FW_STATUS_OK);
  ASSERT_EQ(FW_CreateAddrSet(peer.lib(), nullptr, nullptr, as("none"), 1, 0, v4), FW_STATUS_OK);
  ASSERT_EQ(peer.bodies.size(), 3u);
  EXPECT_EQ(peer.bodies[0].size(), 108u);
  EXPECT_EQ(peer.bodies[0][40], 3);
  EXPECT_EQ(peer.bodies[1].size(), 148u);
  EXPECT_EQ(peer.bodies[1][40], 11) << "flags 11 for a set holding an IPv6 member";
  // The second address starts at 68 + 40 = 108 and must go out as the same 40 raw bytes the caller
  // gave.
  EXPECT_EQ(std::memcmp(peer.bodies[1].data() + 108, v6[1].raw, 40), 0);
  EXPECT_EQ(peer.bodies[2].size(), 68u);

  // The same IPv4 array was accepted above with type 1, so it is the pairing with type 3 that is
  // refused. The next call turns this round: type 1 is fine, but an Ethernet member does not fit
  // it.
  EXPECT_EQ(FW_CreateAddrSet(peer.lib(), nullptr, nullptr, as("x"), 3, 1, v4),
            FW_STATUS_INVALID_NETWORK_ADDRESS);
  const FWAddress_t mac[] = {address(FW_ADDR_ETHER, 0, nullptr)};
  EXPECT_EQ(FW_CreateAddrSet(peer.lib(), nullptr, nullptr, as("x"), 1, 1, mac),
            FW_STATUS_INVALID_NETWORK_ADDRESS);
  uint32_t count = 0;
  // An out-of-range type has a status of its own here, distinct from the one for addresses that do
  // not match the set's type.
  EXPECT_EQ(FW_GetAddrSetCount(peer.lib(), nullptr, nullptr, 4, &count),
            FW_STATUS_INVALID_ADDRSET_TYPE);
  EXPECT_EQ(peer.bodies.size(), 3u) << "refusals send nothing";
}

// The peer claims three entries for every request, so a wrapper that trusted the reply's count
// would write past a caller's buffer that holds fewer. The rule checked is that both the count
// handed back and the entries copied are the smaller of the request and the reply.
TEST(AddrSetWrappers, CopyNoMoreEntriesThanAskedFor) {
  CannedPeer peer([](uint16_t opcode, uint8_t* body, uint32_t size) {
    // The count word sits at a different offset depending on the opcode, and the entries follow
    // directly after its 4 bytes. The body must reach at least that far, because the fill length
    // below is an unsigned subtraction.
    const uint32_t countAt = opcode == 19 || opcode == 20 ? 12 : opcode == 17 ? 52 : 48;
    ByteOrder::LE::put32(body, countAt, 3);  // three, whatever was asked
    std::memset(body + countAt + 4, 'q', size - countAt - 4);
    return 0u;
  });
  FWLibHandle_t lib = peer.lib();
  uint32_t count = 0;
  char names[2][36];
  std::memset(names, 0xab, sizeof names);
  ASSERT_EQ(FW_GetAddrSetList(lib, nullptr, nullptr, 0, 1, 5, names, &count), FW_STATUS_OK);
  EXPECT_EQ(count, 1u);
  // A name entry is 36 bytes, so index 35 is the last byte of the one entry asked for, and
  // names[1] must still hold the filler.
  EXPECT_EQ(names[0][35], 'q');
  EXPECT_EQ(static_cast<uint8_t>(names[1][0]), 0xab);

  // The entry field is the size in bytes of one output element. Taking the output as void* lets
  // one loop check four different structures as plain bytes.
  struct Case {
    const char* name;
    size_t entry;
    std::function<FWStatus_t(void* out, uint32_t max, uint32_t* count)> call;
  };
  const Case cases[] = {
      {"addresses", 40,
       [&](void* out, uint32_t max, uint32_t* n) {
         return FW_GetAddressOfAddrSet(lib, nullptr, nullptr, as("a"), max, 0,
                                       static_cast<FWAddress_t*>(out), n);
       }},
      {"valid", 41,
       [&](void* out, uint32_t max, uint32_t* n) {
         return FW_GetAddrValidOfAddrSet(lib, nullptr, nullptr, as("a"), max, 0,
                                         static_cast<FWAddrValid_t*>(out), n);
       }},
      {"address stats", 80,
       [&](void* out, uint32_t max, uint32_t* n) {
         return FW_GetAddressStatOfAddrSet(lib, nullptr, nullptr, as("a"), max, 1, 0,
                                           static_cast<FWAddressStat_t*>(out), n);
       }},
      {"stat list", 124,
       [&](void* out, uint32_t max, uint32_t* n) {
         return FW_GetAddrSetStatList(lib, nullptr, nullptr, 0, max, 1,
                                      static_cast<FWAddrSetStat_t*>(out), n);
       }},
  };
  for (const Case& c : cases) {
    // One maximum lies below the peer's three entries and one above, so each side of the limit is
    // tried: 2 gives 2 and 5 gives 3.
    for (uint32_t max : {2u, 5u}) {
      // Room for six entries is one more than the largest maximum, so even five copied entries
      // would stay inside the vector and show up as a failed check.
      std::vector<uint8_t> out(c.entry * 6, 0xab);
      count = 0;
      ASSERT_EQ(c.call(out.data(), max, &count), FW_STATUS_OK) << c.name;
      const uint32_t n = max < 3 ? max : 3;
      EXPECT_EQ(count, n) << c.name;
      // For 40-byte addresses with a maximum of 2, byte 79 must be 'q' and byte 80 still 0xab.
      // This catches a copy that stops short as well as one that runs over.
      EXPECT_EQ(out[n * c.entry - 1], 'q') << c.name;
      EXPECT_EQ(out[n * c.entry], 0xab) << c.name << ": nothing past the returned entries";
    }
  }
}

// Each call is made twice, first with the peer failing and then with it succeeding. The handler
// captures status by reference, so the loop switches its behaviour without building a new peer.
TEST(AddrSetWrappers, CopyTheirWordsAndLeaveThemOnFailure) {
  uint32_t status = 0;
  CannedPeer peer([&](uint16_t opcode, uint8_t* body, uint32_t) {
    // Returning before the switch leaves the reply body without the canned word on failure.
    if (status) return status;
    switch (opcode) {
      // The replies put their word at different offsets and mostly carry the opcode as the value,
      // so reading the wrong place or sending the wrong opcode gives a mismatch.
      case 18:
        ByteOrder::LE::put32(body, 4, 4);
        break;
      case 13:
        ByteOrder::LE::put32(body, 36, 13);
        break;
      case 14:
        ByteOrder::LE::put32(body, 36, 14);
        break;
      case 45:
        ByteOrder::LE::put32(body, 36, 45);
        break;
      case 46:
        ByteOrder::LE::put32(body, 0, 46);
        break;
      case 39:
        // The expected result for this call is 1, not 255: the caller gets a yes-or-no word rather
        // than the raw byte.
        body[0] = 0xff;
        break;
    }
    return 0u;
  });
  FWLibHandle_t lib = peer.lib();
  struct Case {
    const char* name;
    std::function<FWStatus_t(uint32_t*)> call;
    uint32_t expected;
  };
  const Case cases[] = {
      {"count", [&](uint32_t* w) { return FW_GetAddrSetCount(lib, nullptr, nullptr, 0, w); }, 4},
      {"destroy", [&](uint32_t* w) { return FW_DestroyAddrSet(lib, nullptr, nullptr, as("a"), w); },
       13},
      {"size", [&](uint32_t* w) { return FW_GetAddrSetSize(lib, nullptr, nullptr, as("a"), w); },
       14},
      {"clear", [&](uint32_t* w) { return FW_ClearAddrSet(lib, nullptr, nullptr, as("a"), w); },
       45},
      {"destroy all", [&](uint32_t* w) { return FW_DestroyAllAddrSet(lib, nullptr, nullptr, w); },
       46},
      {"shared", [&](uint32_t* w) { return FW_GetSharedAddrSet(lib, nullptr, nullptr, w); }, 1},
  };
  for (const Case& c : cases) {
    uint32_t word = 0xabababab;
    // The failing call has to come first, while word still holds the filler. After a success it
    // would hold the expected value, and an unwanted write could go unnoticed.
    status = FW_STATUS_NO_ADDRSET;
    EXPECT_EQ(c.call(&word), FW_STATUS_NO_ADDRSET) << c.name;
    EXPECT_EQ(word, 0xababababu) << c.name;
    status = 0;
    EXPECT_EQ(c.call(&word), FW_STATUS_OK) << c.name;
    EXPECT_EQ(word, c.expected) << c.name;
  }
}

}  // namespace
