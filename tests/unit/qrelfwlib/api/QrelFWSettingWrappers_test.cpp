// The connection, attribute, spoofguard, kif and setting calls of the flat
// interface against a canned kernel: handle and argument checks, what each
// call copies out, the attribute handle's life, and the spoofguard's limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../model/ModelTest.h"
#include "../support/LogCapture.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWAddrSets.h"
#include "qrelfw/FWConnections.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWSettings.h"
#include "qrelfw/FWSpoofGuard.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
using ModelTest::hex;

namespace {

// The expected hex strings below, such as "00 50 56 01 02 03", spell out these octets, so a change
// here has to be made there too.
const fw_ether_t kMac{{0x00, 0x50, 0x56, 0x01, 0x02, 0x03}};

// The record is zeroed first, so the bytes the address does not use compare predictably. The
// address lies in network order behind a 4-byte type, which puts the last octet of an IPv4 address
// at raw[7]; spoofGuardOf relies on that.
FWAddress_t ipv4(const char* text) {
  FWAddress_t a{};
  a.setType(FW_ADDR_IPV4);
  inet_pton(AF_INET, text, a.payload());
  return a;
}

FWAddress_t ipv6(const char* text) {
  FWAddress_t a{};
  a.setType(FW_ADDR_IPV6);
  inet_pton(AF_INET6, text, a.payload());
  return a;
}

// The name fills the 36 bytes after the type word, so 4 + 36 gives the 40-byte record that the
// spoofguard bodies are built from.
FWAddress_t addrset(const char* name) {
  FWAddress_t a{};
  a.setType(FW_ADDR_ADDRSET);
  ByteOrder::LE::putText(a.raw, 4, 36, name);
  return a;
}

// Every call once with the given handle and null outputs.
std::vector<std::pair<const char*, std::function<FWStatus_t()>>> everyCall(FWLibHandle_t lib) {
  // The lambdas capture the handle by value because they outlive this function's parameter. With
  // null outputs the same table serves twice: a null handle must give one status, a good handle
  // another.
  return {
      {"count", [=] { return FW_GetConnectionCount(lib, nullptr, nullptr, 0, nullptr); }},
      {"by filter",
       [=] { return FW_SetConnectionByFilter(lib, nullptr, nullptr, nullptr, nullptr); }},
      {"by list",
       [=] { return FW_SetConnectionByList(lib, nullptr, nullptr, 0, nullptr, nullptr); }},
      {"all", [=] { return FW_SetAllConnection(lib, nullptr, nullptr, nullptr); }},
      {"clear", [=] { return FW_ClearAllConnection(lib, nullptr, nullptr, nullptr); }},
      {"stat", [=] { return FW_GetConnectionStat(lib, nullptr, nullptr, 0, 0, nullptr, nullptr); }},
      {"create attr", [=] { return FW_CreateConnectionAttr(lib, nullptr, 0, nullptr, nullptr); }},
      {"set attr", [=] { return FW_SetConnectionAttr(lib, nullptr, nullptr, nullptr, nullptr); }},
      {"create sg", [=] { return FW_CreateSpoofGuard(lib, nullptr, nullptr, nullptr, 0, kMac); }},
      {"check sg",
       [=] {
         return FW_CheckSpoofGuard(lib, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"sg stat", [=] { return FW_GetSpoofGuardStat(lib, nullptr, nullptr, nullptr); }},
      {"kif stat", [=] { return FW_GetKifStat(lib, nullptr, nullptr, nullptr); }},
      {"get strict", [=] { return FW_GetTCPStrict(lib, nullptr, nullptr, nullptr); }},
      {"kif flags", [=] { return FW_GetKifFlags(lib, nullptr, nullptr, nullptr); }},
      {"set timeout", [=] { return FW_SetTimeout(lib, nullptr, nullptr, nullptr); }},
      {"get timeout", [=] { return FW_GetTimeout(lib, nullptr, nullptr, nullptr); }},
      {"addrset cfg", [=] { return FW_SetAddrSetCfg(lib, nullptr, nullptr, nullptr); }},
  };
}

TEST(SettingWrappers, ANullHandleComesFirstAndBadArgumentsSendNothing) {
  // The arguments are bad as well as the handle, so this status shows that the handle is checked
  // before them.
  for (const auto& [name, call] : everyCall(nullptr))
    EXPECT_EQ(call(), FW_STATUS_INVALID_LIB_HANDLE) << name;
  // These four stay out of everyCall because a good handle does not make them answer invalid
  // argument: later tests see them succeed with both middle pointers null.
  EXPECT_EQ(FW_DeleteSpoofGuard(nullptr, nullptr, nullptr, kMac), FW_STATUS_INVALID_LIB_HANDLE);
  EXPECT_EQ(FW_EnableVerboseLog(nullptr, nullptr, nullptr, 1, 1), FW_STATUS_INVALID_LIB_HANDLE);
  EXPECT_EQ(FW_ConfigTCPStrict(nullptr, nullptr, nullptr, 1), FW_STATUS_INVALID_LIB_HANDLE);
  EXPECT_EQ(FW_ConfigSharedAddrSet(nullptr, nullptr, nullptr, 1), FW_STATUS_INVALID_LIB_HANDLE);

  // With a good handle the null outputs are the first thing wrong, and the same table now has to
  // give the other status.
  CannedPeer peer;
  for (const auto& [name, call] : everyCall(peer.lib()))
    EXPECT_EQ(call(), FW_STATUS_INVALID_ARGUMENT) << name;
  // A count of 0 or a null array is refused even with room for a result.
  uint32_t word = 0;
  // Both results are supplied here, so only the zero count is left to refuse.
  FWConnection_t conn{};
  EXPECT_EQ(FW_SetConnectionByList(peer.lib(), nullptr, nullptr, 0, &conn, &word),
            FW_STATUS_INVALID_ARGUMENT);
  FWConnectionStat_t stat;
  EXPECT_EQ(FW_GetConnectionStat(peer.lib(), nullptr, nullptr, 0, 0, &stat, &word),
            FW_STATUS_INVALID_ARGUMENT);
  // The command's own refusals come back as they are.
  EXPECT_EQ(FW_EnableVerboseLog(peer.lib(), nullptr, nullptr, 1, 16), FW_STATUS_NOT_SUPPORTED);
  // The last two arguments have separate limits. Here the first is too large at 3, above it was
  // the second at 16; the pair 2 and 15 is accepted in the next test.
  EXPECT_EQ(FW_EnableVerboseLog(peer.lib(), nullptr, nullptr, 3, 1), FW_STATUS_NOT_SUPPORTED);
  // This covers all the calls above at once: none of the refusals may reach the kernel.
  EXPECT_TRUE(peer.opcodes.empty());
}

TEST(SettingWrappers, CopyOutTheirAnswers) {
  // The canned kernel answers by writing into the request's own body, at offsets that depend on
  // the opcode, and returns 0 for success. The values are chosen so that a copy from a wrong
  // offset shows up in the checks below.
  CannedPeer peer([](uint16_t opcode, uint8_t* body, uint32_t size) -> uint32_t {
    switch (opcode) {
      case 21:
        ByteOrder::LE::put32(body, 4, 42);
        break;
      case 22:
        ByteOrder::LE::put32(body, 16, 9);  // more than the 2 asked for
        // Each byte holds its own offset modulo 256, so a copied byte tells where in the body it
        // came from.
        for (uint32_t i = 20; i < size; ++i) body[i] = static_cast<uint8_t>(i);
        break;
      case 33:
        // Every bit of the byte is set, yet the caller must see exactly 1. The shared addrset
        // answer is 0xfe and must read as 0, so only the lowest bit counts.
        body[0] = 0xff;
        break;
      case 34:
        ByteOrder::LE::put32(body, 0, 0xabc);
        break;
      case 36:
        // Offset 8 is the third 4-byte word, which is what timeouts.value(2) reads.
        ByteOrder::LE::put32(body, 8, 7200);
        break;
      case 37:
        ByteOrder::LE::put32(body, 0, 3);
        break;
      case 39:
        body[0] = 0xfe;
        break;
      case 40:
        ByteOrder::LE::put32(body, 80, 0);
        ByteOrder::LE::put32(body, 84, 1);
        break;
      case 47:
        ByteOrder::LE::put32(body, 80, 5);
        break;
      case 27:
      case 26:
        // Byte i holds i + 1, so raw[135] must be 136 and raw[55] must be 56 if the statistics are
        // copied from the start of the body.
        for (uint32_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(i + 1);
        break;
    }
    return 0;
  });
  FWLibHandle_t lib = peer.lib();
  // The start value 9 differs from the answer 42, so an output that was never written fails the
  // check.
  uint32_t a = 9, b = 9;
  ASSERT_EQ(FW_GetConnectionCount(lib, nullptr, nullptr, 0, &a), FW_STATUS_OK);
  ASSERT_EQ(FW_GetConnectionCount(lib, nullptr, nullptr, 12345, &b), FW_STATUS_OK);
  EXPECT_EQ(a, 42u);
  EXPECT_EQ(b, 42u);
  EXPECT_EQ(peer.bodies[0], peer.bodies[1]) << "the fourth argument changes nothing";

  FWConnectionStat_t stats[3];
  // The fill marks untouched memory. Three records are allocated and only two offered, so a write
  // past the offered room lands in stats[2] instead of outside the array.
  std::memset(stats, 0xee, sizeof stats);
  uint32_t count = 0;
  ASSERT_EQ(FW_GetConnectionStat(lib, nullptr, nullptr, 2, 0, stats, &count), FW_STATUS_OK);
  // The kernel claimed 9 records; the count handed back is cut to the 2 that the caller has room
  // for.
  EXPECT_EQ(count, 2u);
  // This is the last byte of the second record: a 20-byte head and two records of 246 bytes end at
  // offset 511, whose pattern byte is 255.
  EXPECT_EQ(stats[1].raw[245], static_cast<uint8_t>(20 + 2 * 246 - 1));
  EXPECT_EQ(stats[2].raw[0], 0xee) << "nothing past the caller's room";

  uint32_t on = 9;
  ASSERT_EQ(FW_GetTCPStrict(lib, nullptr, nullptr, &on), FW_STATUS_OK);
  EXPECT_EQ(on, 1u);
  ASSERT_EQ(FW_GetSharedAddrSet(lib, nullptr, nullptr, &on), FW_STATUS_OK);
  EXPECT_EQ(on, 0u);
  ASSERT_EQ(FW_GetKifFlags(lib, nullptr, nullptr, &a), FW_STATUS_OK);
  EXPECT_EQ(a, 0xabcu);
  ASSERT_EQ(FW_ClearAllConnection(lib, nullptr, nullptr, &a), FW_STATUS_OK);
  EXPECT_EQ(a, 3u);
  FWConnectionFilter_t filter{};
  ASSERT_EQ(FW_SetConnectionByFilter(lib, nullptr, nullptr, &filter, &a), FW_STATUS_OK);
  EXPECT_EQ(a, 5u);

  FWTimeout_t timeouts{};
  // The flag marks which timeout is asked for, and it must still be set after the call has filled
  // in the value.
  timeouts.setIsSet(2, true);
  ASSERT_EQ(FW_GetTimeout(lib, nullptr, nullptr, &timeouts), FW_STATUS_OK);
  EXPECT_EQ(timeouts.value(2), 7200u);
  EXPECT_TRUE(timeouts.isSet(2));
  // The flags start at byte 80 of the body with one byte each, so the flag for index 2 is byte 82,
  // the third one shown.
  EXPECT_EQ(hex(peer.bodies.back().data(), 80, 4), "00 00 01 00");

  FWAddrSetCfg_t cfg{};
  cfg.setOp(FW_ADDRSET_CFG_SET_VALID);
  // Offset 60 is where first() reads. Starting from 0x77, the 0 expected below can only come from
  // the kernel's answer.
  ByteOrder::LE::put32(cfg.raw, 60, 0x77);
  ASSERT_EQ(FW_SetAddrSetCfg(lib, nullptr, nullptr, &cfg), FW_STATUS_OK);
  EXPECT_EQ(cfg.first(), 0u);
  EXPECT_EQ(cfg.second(), 1u);

  FWKifStat_t kif;
  ASSERT_EQ(FW_GetKifStat(lib, nullptr, nullptr, &kif), FW_STATUS_OK);
  EXPECT_EQ(kif.raw[135], 136);
  FWSpoofGuardStat_t sg;
  ASSERT_EQ(FW_GetSpoofGuardStat(lib, nullptr, nullptr, &sg), FW_STATUS_OK);
  EXPECT_EQ(sg.raw[55], 56);

  // The 2 must be sent as 1: the switch is normalised before it goes out.
  ASSERT_EQ(FW_ConfigTCPStrict(lib, nullptr, nullptr, 2), FW_STATUS_OK);
  EXPECT_EQ(hex(peer.bodies.back().data(), 0, 4), "01 00 00 00") << "any non-zero is on";
  ASSERT_EQ(FW_ConfigSharedAddrSet(lib, nullptr, nullptr, 0), FW_STATUS_OK);
  EXPECT_EQ(hex(peer.bodies.back().data(), 0, 4), "00 00 00 00");
  ASSERT_EQ(FW_EnableVerboseLog(lib, nullptr, nullptr, 2, 15), FW_STATUS_OK);
  // The first of the two numbers travels in byte 0 and the second in byte 3, so 2 and 15 give 02
  // and 0f.
  EXPECT_EQ(hex(peer.bodies.back().data(), 0, 4), "02 00 00 0f");
}

TEST(SettingWrappers, OutputsKeepTheirContentsOnAKernelFailure) {
  CannedPeer peer([](uint16_t, uint8_t* body, uint32_t) -> uint32_t {
    // The body is changed although the call fails. A wrapper that copied out before looking at the
    // status would turn the 7 below into 1.
    body[0] = 1;
    return FW_STATUS_PORT_NOT_FOUND;
  });
  uint32_t on = 7;
  EXPECT_EQ(FW_GetTCPStrict(peer.lib(), nullptr, nullptr, &on), FW_STATUS_PORT_NOT_FOUND);
  EXPECT_EQ(on, 7u);
  FWAddrSetCfg_t cfg{};
  // This structure is both input and output, so on failure the caller's own 0x77 must survive.
  ByteOrder::LE::put32(cfg.raw, 60, 0x77);
  EXPECT_EQ(FW_SetAddrSetCfg(peer.lib(), nullptr, nullptr, &cfg), FW_STATUS_PORT_NOT_FOUND);
  EXPECT_EQ(cfg.first(), 0x77u);
}

TEST(SettingWrappers, TimeoutAndAddrSetCfgCallsNameTheHandleOnEntry) {
  CannedPeer peer;
  // The api component is raised to level 1 for this scope, since the lines checked below are debug
  // lines of that component.
  ScopedLevel level(FW_LOG_API, 1);
  LogCapture log;
  FWTimeout_t timeouts{};
  ASSERT_EQ(FW_SetTimeout(peer.lib(), nullptr, nullptr, &timeouts), FW_STATUS_OK);
  // The handle is formatted with the same %p conversion, because its printed form depends on the
  // platform and the run.
  char expected[96];
  std::snprintf(expected, sizeof expected, "[DEBUG(api)] FW_SetTimeout called: lib %p.",
                static_cast<void*>(peer.lib()));
  EXPECT_TRUE(log.contains(expected));
  EXPECT_TRUE(log.contains("[DEBUG(api)] FW_SetTimeout: ok"));
  // The plain entry line, which the shared entry point writes for other calls, must not appear
  // beside the one that names the handle.
  EXPECT_FALSE(log.contains("[DEBUG(api)] FW_SetTimeout.\n"));
}

// ---- spoofguard ------------------------------------------------------------

// A kernel whose spoofguard entry reports `n` addresses, all 10.0.0.x.
CannedPeer spoofGuardOf(uint32_t n) {
  // The answer holds the MAC at 0, the enabled flag at 6, the count at 8 and 40-byte addresses
  // from 12. The count is captured by value because the returned peer outlives this function.
  return CannedPeer([n](uint16_t, uint8_t* body, uint32_t size) -> uint32_t {
    std::memcpy(body, kMac.octet, 6);
    body[6] = 1;
    ByteOrder::LE::put32(body, 8, n);
    // The loop stops at the end of the body while the count still says n, so a test can report
    // more addresses than fit. For n = 257 the full list would need 12 + 40 * 257 = 10292 bytes.
    for (uint32_t i = 0; i < n && 12 + 40 * (i + 1) <= size; ++i) {
      FWAddress_t a = ipv4("10.0.0.0");
      // The last octet carries the index, so the order of the copied records can be checked.
      a.raw[7] = static_cast<uint8_t>(i);
      std::memcpy(body + 12 + 40 * i, a.raw, 40);
    }
    return 0;
  });
}

TEST(SettingWrappers, CheckSpoofGuardCopiesOnlyWhatFitsTheRoom) {
  // The rows sit on both sides of two limits: the caller's room (5 addresses into 4 or 5) and the
  // fixed maximum of 256, which refuses 257 even when there is room for 1000.
  const struct {
    uint32_t room, reported;
    FWStatus_t status;
  } cases[] = {{4, 5, FW_STATUS_BUFFER_TOO_SMALL},
               {5, 5, FW_STATUS_OK},
               {1000, 256, FW_STATUS_OK},
               {1000, 257, FW_STATUS_BUFFER_TOO_SMALL},
               {1000, 0, FW_STATUS_OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.reported));
    CannedPeer peer = spoofGuardOf(c.reported);
    // One record beyond the stated room is allocated, so that an overrun is seen as a changed fill
    // byte and does not damage other memory.
    std::vector<FWAddress_t> addrs(c.room + 1);
    std::memset(addrs.data(), 0xee, addrs.size() * sizeof(FWAddress_t));
    // The count goes in as the room available and comes out as the number the kernel reported.
    uint32_t enabled = 0, count = c.room;
    fw_ether_t mac{};
    ASSERT_EQ(
        FW_CheckSpoofGuard(peer.lib(), nullptr, nullptr, &enabled, addrs.data(), &count, &mac),
        c.status);
    // This holds for the too-small cases as well, so a caller can learn the size from a refused
    // call.
    EXPECT_EQ(count, c.reported) << "the size needed";
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(std::memcmp(mac.octet, kMac.octet, 6), 0);
    // A list that does not fit is not copied in part: with room for 4 and 5 reported, no record is
    // touched.
    const uint32_t copied = c.status == FW_STATUS_OK ? c.reported : 0;
    for (uint32_t i = 0; i < c.room + 1; ++i)
      ASSERT_EQ(addrs[i].raw[0], i < copied ? FW_ADDR_IPV4 : 0xee) << i;
    // With nothing copied, copied - 1 would wrap around and index far outside the vector.
    if (copied) {
      EXPECT_EQ(addrs[copied - 1].raw[7], static_cast<uint8_t>(copied - 1));
    }
  }
}

TEST(SettingWrappers, CreateSpoofGuardBuildsAListOrOneSetReference) {
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  const FWAddress_t two[] = {ipv4("10.0.0.1"), ipv6("fe80::1")};
  ASSERT_EQ(FW_CreateSpoofGuard(lib, nullptr, nullptr, two, 2, kMac), FW_STATUS_OK);
  EXPECT_EQ(peer.opcodes.back(), 23);
  // The body is a 12-byte head and two 40-byte records: 12 + 2 * 40 = 92.
  ASSERT_EQ(peer.bodies.back().size(), 92u);
  EXPECT_EQ(hex(peer.bodies.back().data(), 0, 16),
            "00 50 56 01 02 03 00 00 02 00 00 00 01 00 00 00");
  // The second record starts at 12 + 40 = 52 with its own type, so IPv4 and IPv6 addresses may
  // share a list.
  EXPECT_EQ(hex(peer.bodies.back().data(), 52, 6), "02 00 00 00 fe 80");

  // A set reference first: count and the records after it are not read.
  const FWAddress_t set[] = {addrset("trusted"), ipv4("10.0.0.1")};
  // The array has only two elements, so a call that trusted the count of 77 would read past its
  // end. The body sent carries a count of 1 instead.
  ASSERT_EQ(FW_CreateSpoofGuard(lib, nullptr, nullptr, set, 77, kMac), FW_STATUS_OK);
  ASSERT_EQ(peer.bodies.back().size(), 52u);
  EXPECT_EQ(hex(peer.bodies.back().data(), 8, 12), "01 00 00 00 0b 00 00 00 74 72 75 73");

  // Count 0: an empty list, the first record only read for its type.
  ASSERT_EQ(FW_CreateSpoofGuard(lib, nullptr, nullptr, two, 0, kMac), FW_STATUS_OK);
  // Even an empty list is sent with space for one record, 12 + 40 = 52 bytes, and that record
  // stays zero.
  ASSERT_EQ(peer.bodies.back().size(), 52u);
  EXPECT_EQ(hex(peer.bodies.back().data(), 8, 6), "00 00 00 00 00 00");

  // Successful calls have already been sent, so the refusals are checked against this number and
  // not against an empty list.
  const size_t sent = peer.opcodes.size();
  FWAddress_t range{};
  range.setType(FW_ADDR_IPV4_RANGE);
  // The range comes second, so the type check has to go through the whole list and not stop at the
  // first record.
  const FWAddress_t mixed[] = {ipv4("10.0.0.1"), range};
  EXPECT_EQ(FW_CreateSpoofGuard(lib, nullptr, nullptr, mixed, 2, kMac), FW_STATUS_INVALID_ARGUMENT);
  std::vector<FWAddress_t> many(257, ipv4("10.0.0.1"));
  for (uint32_t i = 0; i < many.size(); ++i)
    ByteOrder::BE::put32(many[i].payload(), 0, 0x0a000000 + i);
  EXPECT_EQ(FW_CreateSpoofGuard(lib, nullptr, nullptr, many.data(), 257, kMac),
            FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(peer.opcodes.size(), sent) << "refused before sending";
  ASSERT_EQ(FW_CreateSpoofGuard(lib, nullptr, nullptr, many.data(), 256, kMac), FW_STATUS_OK);
  // The largest list accepted is 256 addresses: 12 + 40 * 256 = 10252 bytes.
  EXPECT_EQ(peer.bodies.back().size(), 10252u);

  ASSERT_EQ(FW_DeleteSpoofGuard(lib, nullptr, nullptr, kMac), FW_STATUS_OK);
  EXPECT_EQ(hex(peer.bodies.back().data(), 0, 8), "00 50 56 01 02 03 00 00");
}

// ---- connection attributes -------------------------------------------------

pyx_port_t portOf(uint32_t index) {
  pyx_port_t port;
  port.clear();
  port.setId("00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff");
  port.setIndex(index);
  port.setType(pyx_port_t::kVnic);
  return port;
}

TEST(SettingWrappers, AttributeCallsCheckOpAndLength) {
  CannedPeer peer;
  FWConnection_t conn{};
  void* handle = nullptr;
  ASSERT_EQ(FW_CreateConnectionAttr(peer.lib(), nullptr, 0, &conn, &handle), FW_STATUS_OK);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(peer.opcodes.empty()) << "creating sends nothing";
  // The highest op accepted is 7, for signed and unsigned values alike.
  EXPECT_EQ(FW_AddAttrUINT64(handle, 1, 7, 1), FW_STATUS_OK);
  EXPECT_EQ(FW_AddAttrUINT64(handle, 1, 8, 1), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_AddAttrINT64(handle, 1, 7, -1), FW_STATUS_OK);
  EXPECT_EQ(FW_AddAttrINT64(handle, 1, 8, -1), FW_STATUS_INVALID_ARGUMENT);
  // There is no lower bound: -1 is less than 7 in a signed comparison and passes.
  EXPECT_EQ(FW_AddAttrINT64(handle, 1, -1, -1), FW_STATUS_OK) << "op compares signed";
  const std::string text(127, 'a');
  EXPECT_EQ(FW_AddAttrSTR(handle, 1, text.c_str(), 127), FW_STATUS_OK);
  // The stated length decides, not the text: the string is still 127 characters long and 128 is
  // refused.
  EXPECT_EQ(FW_AddAttrSTR(handle, 1, text.c_str(), 128), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_AddAttrSTR(handle, 1, nullptr, 1), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_AddAttrUINT64(nullptr, 1, 1, 1), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_AddAttrINT64(nullptr, 1, 1, 1), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_AddAttrSTR(nullptr, 1, "x", 1), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_ReleaseConnectionAttr(handle), FW_STATUS_OK);
  EXPECT_EQ(FW_ReleaseConnectionAttr(nullptr), FW_STATUS_INVALID_ARGUMENT);
}

TEST(SettingWrappers, AnAttributeHandleIsSentAsOftenAsWantedThenReleased) {
  // The kernel increments before it answers, so the two sends yield 41 and 42 and each result can
  // be matched to its own send.
  uint32_t answer = 40;
  CannedPeer peer([&](uint16_t, uint8_t* body, uint32_t) -> uint32_t {
    ByteOrder::LE::put32(body, 4, ++answer);
    return 0;
  });
  FWConnection_t conn{};
  inet_pton(AF_INET, "10.1.1.1", conn.raw);
  inet_pton(AF_INET, "10.2.2.2", conn.raw + 16);
  pyx_port_t port = portOf(1);
  void* handle = nullptr;
  // The 0x99 given here turns up at offset 8 of the body, directly before the connection's first
  // address.
  ASSERT_EQ(FW_CreateConnectionAttr(peer.lib(), &port, 0x99, &conn, &handle), FW_STATUS_OK);
  ASSERT_EQ(FW_AddAttrUINT64(handle, 4, 1, 5), FW_STATUS_OK);
  uint32_t result = 0;
  ASSERT_EQ(FW_SetConnectionAttr(peer.lib(), nullptr, nullptr, handle, &result), FW_STATUS_OK);
  EXPECT_EQ(result, 41u);
  // Sending does not use up the handle: an attribute added after the first send joins the earlier
  // one in the second.
  ASSERT_EQ(FW_AddAttrSTR(handle, 4, "STRING2", 7), FW_STATUS_OK);
  pyx_port_t other = portOf(9);
  ASSERT_EQ(FW_SetConnectionAttr(peer.lib(), &other, nullptr, handle, &result), FW_STATUS_OK);
  EXPECT_EQ(result, 42u);

  ASSERT_EQ(peer.bodies.size(), 2u);
  EXPECT_EQ(peer.bodies[0].size(), 56u + 22u);
  EXPECT_EQ(peer.bodies[1].size(), 56u + 22u + 141u);
  EXPECT_EQ(hex(peer.bodies[1].data(), 8, 8), "99 00 00 00 0a 01 01 01");
  // Offset 52 holds the number of attributes, 2, and their total length, 0xa3 = 163 = 22 + 141.
  // The first attribute follows at 56, beginning with the 4 it was added with.
  EXPECT_EQ(hex(peer.bodies[1].data(), 52, 12), "02 00 a3 00 04 00 00 00 02 00 00 00");
  EXPECT_EQ(FW_ReleaseConnectionAttr(handle), FW_STATUS_OK);
  EXPECT_EQ(FW_SetConnectionAttr(peer.lib(), nullptr, nullptr, nullptr, &result),
            FW_STATUS_INVALID_ARGUMENT);
}

}  // namespace
