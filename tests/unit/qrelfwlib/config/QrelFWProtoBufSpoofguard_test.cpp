// The spoofguard configuration: loading, the kernel commands it sends per
// vNIC, the addresses it hands out, and its printouts.
#include "config/QrelFWProtoBufSpoofguard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../support/LogCapture.h"
#include "byteorder/ByteOrder.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

using testing::CannedPeer;
using testing::LogCapture;

// Every vNIC id shares this VM part. setBytes appends the index as three digits, so index 1
// becomes "00112233-4455-6677-8899-aabbccddeeff.001", and contextFor's default port id spells the
// same sixteen bytes as hex pairs.
constexpr const char* kUuid = "00112233-4455-6677-8899-aabbccddeeff";

struct Vnic {
  bool enabled;
  int index;
  std::vector<std::string> ips;
  std::string mac = "00:50:56:00:00:01";
};

// Addresses go into the message as plain text, so a bad IP or MAC passes through here unnoticed
// and is refused only when load constructs the object. The fixed id "sg-1" and generation 77 are
// what the context and print tests read back.
std::string setBytes(const std::vector<Vnic>& vnics, tarn::ActionType action = tarn::REPLACE) {
  tarn::SpoofguardSet set;
  set.set_action(action);
  set.set_id("sg-1");
  set.set_generationnumber(77);
  for (const Vnic& v : vnics) {
    tarn::VnicData* data = set.add_vniclist();
    data->set_enabled(v.enabled);
    char id[64];
    std::snprintf(id, sizeof id, "%s.%03d", kUuid, v.index);
    data->set_vnicuuid(id);
    data->set_vnicmac(v.mac);
    for (const std::string& ip : v.ips) data->add_vnicip(ip);
  }
  return set.SerializeAsString();
}

// The constructor parses and converts the whole message and throws CQrelFWException when it
// refuses it, so a returned object is always a loaded one.
std::unique_ptr<CQrelFWProtoBufSpoofguard> load(const std::string& bytes) {
  return std::make_unique<CQrelFWProtoBufSpoofguard>(bytes.data(),
                                                     static_cast<uint32_t>(bytes.size()));
}

// Turns the constructor's exception into its status code so that a table can compare it. An
// exception of another type is not caught and fails the test.
FWStatus_t loadStatus(const std::string& bytes) {
  try {
    load(bytes);
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

// The port id and the index together select the entry: the default id with index 2 finds the entry
// that setBytes wrote as ".002". Passing another id tests a port that names no VM.
PBEvalContext_t contextFor(int index,
                           const char* portId = "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff") {
  PBEvalContext_t ctx{};
  ctx.version = 1;
  ctx.port.clear();
  ctx.port.setId(portId);
  ctx.port.setAgent("ostrel-sfw");
  ctx.port.setIndex(static_cast<uint32_t>(index));
  ctx.port.setType(pyx_port_t::kVnic);
  return ctx;
}

// The kernel answers opcode 39 with the shared-set switch.
CannedPeer kernel(bool shared) {
  // The switch is captured by value because the lambda lives on in the returned peer after the
  // parameter is gone. Commands other than 39 succeed with their body untouched.
  return CannedPeer([shared](uint16_t opcode, uint8_t* body, uint32_t) -> uint32_t {
    if (opcode == 39) body[0] = shared ? 1 : 0;
    return 0;
  });
}

// The body of opcode 23 starts with the six bytes of the MAC; the number of address records is a
// little-endian 32-bit value at offset 8.
uint32_t recordCount(const std::vector<uint8_t>& createBody) {
  return ByteOrder::LE::get32(createBody.data(), 8);
}

// The records follow the count at offset 12. Each test reads the first record's type there and its
// payload, an address or a set name, from offset 16.
uint16_t firstRecordType(const std::vector<uint8_t>& createBody) {
  return ByteOrder::LE::get16(createBody.data(), 12);
}

// One object is evaluated for all the cases while each case gets a new peer, so a shared-set
// answer remembered from an earlier case would show up as a wrong command sequence. Entries 2 and
// 3 run with the switch both ways: it changes the commands only for the entry with several
// addresses.
TEST(SpoofguardEval, CommandSequencesPerEntry) {
  const auto object = load(setBytes({{false, 1, {"10.0.0.1", "10.0.0.2"}},
                                     {true, 2, {"10.0.0.1", "10.0.0.2", "2001:db8::1"}},
                                     {true, 3, {"10.0.0.3"}},
                                     {true, 4, {}}}));
  struct Case {
    const char* what;
    int vnic;
    bool shared;
    std::vector<uint16_t> opcodes;
    // The disabled rows leave this and the type at 0, as they end in opcode 24 and the loop never
    // compares them.
    uint32_t records;  // of the CreateSpoofGuard
    uint16_t recordType;
  };
  const Case cases[] = {
      {"disabled", 1, false, {39, 24}, 0, 0},
      {"disabled, shared on", 1, true, {39, 24}, 0, 0},
      {"several IPs, shared off: a set", 2, false, {39, 12, 23}, 1, FW_ADDR_ADDRSET},
      {"several IPs, shared on: a list", 2, true, {39, 23}, 3, FW_ADDR_IPV4},
      {"one IP", 3, false, {39, 23}, 1, FW_ADDR_IPV4},
      {"one IP, shared on", 3, true, {39, 23}, 1, FW_ADDR_IPV4},
      {"no IP: 0.0.0.0", 4, false, {39, 23}, 1, FW_ADDR_IPV4},
  };
  for (const Case& c : cases) {
    CannedPeer peer = kernel(c.shared);
    PBEvalContext_t ctx = contextFor(c.vnic);
    ASSERT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_OK) << c.what;
    // This has to stop the test on a mismatch, because the checks below pick bodies by position:
    // the set is bodies[1] and the final command is back().
    ASSERT_EQ(peer.opcodes, c.opcodes) << c.what;
    const std::vector<uint8_t>& last = peer.bodies.back();
    // The default MAC 00:50:56:00:00:01 ends in 1, and the bodies of both 23 and 24 begin with the
    // MAC, so one check serves every row.
    EXPECT_EQ(last[5], 1) << c.what << ": the MAC";
    if (c.opcodes.back() != 23) continue;
    EXPECT_EQ(recordCount(last), c.records) << c.what;
    EXPECT_EQ(firstRecordType(last), c.recordType) << c.what;
    // With a set, the command carries a single record that holds the set's name instead of an
    // address. Opcode 12 must have created a set of exactly that name first, or the record would
    // refer to nothing.
    if (c.recordType == FW_ADDR_ADDRSET) {
      EXPECT_STREQ(reinterpret_cast<const char*>(last.data() + 16), "ip-spoofguard-sfw");
      const std::vector<uint8_t>& set = peer.bodies[1];
      EXPECT_STREQ(reinterpret_cast<const char*>(set.data()), "ip-spoofguard-sfw");
      // The set's name fills the first 36 bytes and the address count follows. It is 3 here: two
      // IPv4 addresses and one IPv6 address share the set.
      EXPECT_EQ(ByteOrder::LE::get32(set.data(), 36), 3u) << "all IPs in the set";
    }
    // An entry without addresses still sends one record rather than none, and its payload is all
    // zeros.
    if (c.vnic == 4) {
      EXPECT_EQ(ByteOrder::LE::get32(last.data(), 16), 0u) << "0.0.0.0";
    }
  }
}

// The blocks follow eval's order of checks: the context and the port type, then the entry, then
// the shared-set question, then the size of the list. The first two end before any command is
// sent.
TEST(SpoofguardEval, FailuresAndWhatIsSent) {
  std::vector<std::string> many;
  for (int i = 0; i < 257; ++i)
    many.push_back("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
  const auto object =
      load(setBytes({{true, 1, {"10.0.0.1"}},
                     {true, 2, many},
                     {true, 3, {"10.0.0.1"}, "00:50:56:aa:bb:cc/ff:ff:ff:00:00:00"}}));
  LogCapture log;
  {
    CannedPeer peer = kernel(false);
    EXPECT_EQ(object->eval(peer.lib(), nullptr), FW_STATUS_NOT_SUPPORTED) << "host-wide";
    PBEvalContext_t ctx = contextFor(1);
    ctx.port.setType(pyx_port_t::kSwitchPort);
    EXPECT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_NOT_SUPPORTED) << "not a vNIC port";
    EXPECT_TRUE(peer.opcodes.empty());
  }
  {
    CannedPeer peer = kernel(false);
    // An id that is no UUID and a proper id without an entry give the same status; only the second
    // is checked for its warning.
    PBEvalContext_t ctx = contextFor(1, "not a uuid");
    EXPECT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_PORT_NOT_FOUND);
    ctx = contextFor(9);
    EXPECT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_PORT_NOT_FOUND);
    EXPECT_TRUE(
        log.contains("[WARN] Cannot find spoofguard setting for vnic "
                     "00112233-4455-6677-8899-aabbccddeeff.009\n"));
    EXPECT_TRUE(peer.opcodes.empty());
  }
  {
    // 257 addresses do not fit one inline list: nothing is sent after the question.
    CannedPeer peer = kernel(true);
    PBEvalContext_t ctx = contextFor(2);
    EXPECT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(peer.opcodes, std::vector<uint16_t>{39});
  }
  {
    // With shared sets off they go to the set.
    CannedPeer peer = kernel(false);
    PBEvalContext_t ctx = contextFor(2);
    EXPECT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_OK);
    EXPECT_EQ(peer.opcodes, (std::vector<uint16_t>{39, 12, 23}));
  }
  {
    // The kernel's refusal is the answer; the question's own failure is not.
    CannedPeer peer([](uint16_t opcode, uint8_t*, uint32_t) -> uint32_t {
      // The two opcodes fail with different codes, so the result tells which of them eval passes
      // on.
      if (opcode == 39) return FW_STATUS_KERNEL_UNSUPPORTED;
      return opcode == 23 ? FW_STATUS_NO_ADDRESS : FW_STATUS_OK;
    });
    PBEvalContext_t ctx = contextFor(1);
    EXPECT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_NO_ADDRESS);
  }
  {
    // A MAC given with a mask is sent as its address.
    CannedPeer peer = kernel(false);
    PBEvalContext_t ctx = contextFor(3);
    ASSERT_EQ(object->eval(peer.lib(), &ctx), FW_STATUS_OK);
    const std::vector<uint8_t> mac(peer.bodies.back().begin(), peer.bodies.back().begin() + 6);
    EXPECT_EQ(mac, (std::vector<uint8_t>{0x00, 0x50, 0x56, 0xaa, 0xbb, 0xcc}));
  }
  EXPECT_EQ(object->posteval(nullptr, nullptr), FW_STATUS_NOT_SUPPORTED);
}

TEST(SpoofguardLoad, RefusedMessages) {
  struct Case {
    const char* what;
    std::string bytes;
    FWStatus_t status;
  };
  // Built by hand because setBytes always writes the short id.
  tarn::SpoofguardSet longId;
  longId.set_action(tarn::REPLACE);
  longId.set_id(std::string(64, 'i'));
  longId.set_generationnumber(1);
  // The three 0xff bytes all have the varint continuation bit set, so the input ends inside a
  // field tag and protobuf cannot parse it. The last row is the counterpart: an empty vNIC list is
  // a valid configuration.
  const Case cases[] = {
      {"not a message", "\xff\xff\xff", FW_STATUS_PARSING_ERROR},
      {"action UPDATE", setBytes({}, tarn::UPDATE), FW_STATUS_PARSING_ERROR},
      {"action CREATE", setBytes({}, tarn::CREATE), FW_STATUS_PARSING_ERROR},
      {"id of 64 characters", longId.SerializeAsString(), FW_STATUS_PARSING_ERROR},
      {"bad IP", setBytes({{true, 1, {"10.0.0.300"}}}), FW_STATUS_PARSING_ERROR},
      {"bad MAC", setBytes({{true, 1, {}, "00:50"}}), FW_STATUS_PARSING_ERROR},
      {"no vnic", setBytes({}), FW_STATUS_OK},
  };
  LogCapture log;
  for (const Case& c : cases) EXPECT_EQ(loadStatus(c.bytes), c.status) << c.what;
  // The two refused actions are logged by their enum number, one line each. The single capture
  // spans the whole loop, so the checks come after it.
  EXPECT_TRUE(log.contains("[WARN] invalid spoofguard action: 9\n"));
  EXPECT_TRUE(log.contains("[WARN] invalid spoofguard action: 0\n"));
  EXPECT_TRUE(log.contains("[WARN] prepare spoofguard error 33: "));
}

TEST(SpoofguardLoad, EntriesAndContext) {
  tarn::SpoofguardSet set;
  // Both entries are for vNIC 1. The second must win as a whole: merged addresses would give
  // three, not two, and enabled would not be false.
  set.ParseFromString(setBytes({{true, 1, {"10.0.0.2"}}, {false, 1, {"10.0.0.3", "10.0.0.1"}}}));
  set.add_vniclist()->CopyFrom(set.vniclist(0));
  // A bad vNIC id only drops its own entry with a warning, whereas a bad IP or MAC refuses the
  // whole message.
  set.mutable_vniclist(2)->set_vnicuuid("bad");
  LogCapture log;
  const auto object = load(set.SerializeAsString());
  EXPECT_TRUE(log.contains("[WARN] bad vnic uuid: bad\n"));
  ASSERT_EQ(object->entries().size(), 1u) << "the later entry replaces the earlier";
  const auto& entry = object->entries().begin()->second;
  EXPECT_FALSE(entry.enabled);
  EXPECT_EQ(entry.ips.size(), 2u);
  PBContext_t ctx{};
  ASSERT_EQ(object->getContext(&ctx), FW_STATUS_OK);
  EXPECT_EQ(ctx.cfgType, QREL_CFG_SPOOFGUARD);
  EXPECT_EQ(ctx.flag, 1u);
  EXPECT_EQ(ctx.generationNumber, 77u);
  EXPECT_STREQ(ctx.id, "sg-1");
}

TEST(SpoofguardAddresses, DisabledEntriesAnswerToo) {
  const auto object = load(setBytes({{false, 1, {"10.0.0.2", "10.0.0.1"}}, {true, 2, {}}}));
  pyx_port_t port = contextFor(1).port;
  FWAddress_t* macs = nullptr;
  FWAddress_t* ips = nullptr;
  // The counts start at 9 so that a call that leaves them unwritten is noticed.
  uint32_t macCount = 9, ipCount = 9;
  ASSERT_EQ(object->getVnicAddress(&port, &macs, &macCount, &ips, &ipCount), FW_STATUS_OK);
  ASSERT_EQ(macCount, 1u);
  ASSERT_EQ(ipCount, 2u);
  EXPECT_EQ(macs[0].type(), FW_ADDR_ETHER);
  EXPECT_EQ(ips[0].payload()[3], 1) << "in set order";
  // Both arrays belong to the caller and are released with std::free.
  std::free(macs);
  std::free(ips);

  port = contextFor(2).port;
  ASSERT_EQ(object->getVnicAddress(&port, &macs, &macCount, &ips, &ipCount), FW_STATUS_OK);
  EXPECT_EQ(ipCount, 0u);
  // With no addresses the pointer is reset to null, replacing the one freed above, so only the MAC
  // array is left to free.
  EXPECT_EQ(ips, nullptr);
  std::free(macs);

  port = contextFor(3).port;
  EXPECT_EQ(object->getVnicAddress(&port, &macs, &macCount, &ips, &ipCount),
            FW_STATUS_PORT_NOT_FOUND);
  // The failed lookup must clear the output too, or the caller would keep the pointer it has just
  // freed.
  EXPECT_EQ(macs, nullptr);
  port.setType(pyx_port_t::kNone);
  EXPECT_EQ(object->getVnicAddress(&port, &macs, &macCount, &ips, &ipCount),
            FW_STATUS_NOT_SUPPORTED);
}

TEST(SpoofguardAddresses, FindVnicByExactText) {
  tarn::SpoofguardSet set;
  set.ParseFromString(setBytes({{true, 1, {}}, {false, 1, {}}}));
  // Both entries have the same id and the first one is returned. Loading does the opposite and
  // keeps the later entry.
  EXPECT_TRUE(CQrelFWProtoBufSpoofguard::findVnic(set, set.vniclist(0).vnicuuid()).enabled());
  try {
    // The id differs only in letter case, so the comparison is by text and not by UUID value. A
    // miss throws rather than returning an empty entry.
    CQrelFWProtoBufSpoofguard::findVnic(set, "00112233-4455-6677-8899-AABBCCDDEEFF.001");
    FAIL() << "found by a different text";
  } catch (const CQrelFWException& e) {
    EXPECT_EQ(e.getCode(), FW_STATUS_VNIC_UUID_NOT_FOUND);
  }
}

TEST(SpoofguardPrint, EmptySetPrintsHeadersOnly) {
  const auto object = load(setBytes({}));
  testing::ScopedPrinting printing;
  ASSERT_EQ(object->dump(testing::capturePrinting, nullptr), FW_STATUS_OK);
  EXPECT_EQ(printing.text(),
            "##################################################\n"
            "#            spoofguard message dump             #\n"
            "##################################################\n"
            "ActionType : replace\n"
            "Id         : sg-1\n"
            "Generation : 77\n"
            "Vnic Count : 0\n"
            "##################################################\n"
            "#         spoofguard data structure dump         #\n"
            "##################################################\n");
}

}  // namespace
}  // namespace QrelFirewall
