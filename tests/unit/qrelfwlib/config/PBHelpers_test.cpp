// The helpers configuration objects share: normalising containers and
// address specs, converting them to sets, port texts and gateway names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/LogCapture.h"
#include "byteorder/ByteOrder.h"
#include "config/QrelFWProtoBuf.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWProtocolSpec.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

using testing::LogCapture;

// The type is IPSET whatever the texts are. The vnic and host tests below use it too, so the
// conversions they call must work on a container marked that way.
tarn::Container ipContainer(const std::string& id, std::vector<std::string> addresses) {
  tarn::Container c;
  c.set_type(tarn::IPSET);
  c.set_action(tarn::REPLACE);
  c.set_id(id);
  c.set_generationnumber(1);
  for (auto& a : addresses) c.add_address(a);
  return c;
}

// Copies the repeated field in its stored order, so a comparison with a vector also notices
// reordering and repeats.
std::vector<std::string> addressesOf(const tarn::Container& c) {
  return {c.address().begin(), c.address().end()};
}

// Runs the work and turns a CQrelFWException into its status code, so success and refusal can be
// compared as plain values. An exception of another type is not caught here and fails the test.
template <typename Work>
FWStatus_t statusOf(Work work) {
  try {
    work();
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

TEST(PrepareContainer, RangesBecomeBlocksAfterTheSortedOtherEntries) {
  struct Case {
    const char* what;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"no range keeps order and repeats",
       {"10.0.0.9", "10.0.0.1", "10.0.0.9"},
       {"10.0.0.9", "10.0.0.1", "10.0.0.9"}},
      {"the example",
       {"10.0.0.9", "10.0.0.1-10.0.0.6", "192.168.0.0/24", "10.0.0.9"},
       {"10.0.0.9", "192.168.0.0/24", "10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/31", "10.0.0.6/32"}},
      {"IPv6 within one /64", {"2001:db8::1-2001:db8::2"}, {"2001:db8::1/128", "2001:db8::2/128"}},
      {"blocks of two ranges in address order",
       {"10.0.0.8-10.0.0.9", "10.0.0.0-10.0.0.1"},
       {"10.0.0.0/31", "10.0.0.8/31"}},
  };
  for (const Case& c : cases) {
    // PrepareContainer rewrites its argument in place, so each row gets a container of its own.
    tarn::Container container = ipContainer("ip-1", c.in);
    CQrelFWProtoBuf::PrepareContainer(container);
    EXPECT_EQ(addressesOf(container), c.out) << c.what;
  }
}

TEST(PrepareContainer, Refusals) {
  struct Case {
    const char* what;
    std::string id;
    std::vector<std::string> addresses;
    FWStatus_t status;
  };
  // Status 33 answers a bad address and 32 an id that is too long. The refused IPv6 range runs
  // from group 0 to group 1 in the fourth position, so its ends differ within the upper 64 bits.
  const Case cases[] = {
      {"IPv6 range across a /64", "ip-1", {"2001:db8::1-2001:db8:0:1::1"}, 33},
      {"unparsable address", "ip-1", {"10.0.0.300"}, 33},
      {"id of 36 characters", std::string(36, 'a'), {}, 32},
  };
  for (const Case& c : cases) {
    tarn::Container container = ipContainer(c.id, c.addresses);
    EXPECT_EQ(statusOf([&] { CQrelFWProtoBuf::PrepareContainer(container); }), c.status) << c.what;
  }
  // The longest id accepted, one character below the refused row of 36.
  tarn::Container longest = ipContainer(std::string(35, 'a'), {"10.0.0.1"});
  EXPECT_EQ(statusOf([&] { CQrelFWProtoBuf::PrepareContainer(longest); }), FW_STATUS_OK);
}

TEST(PrepareAddressSpec, ShortensIdsAndSplitsLocalRanges) {
  tarn::AddressSpec spec;
  spec.add_addressids("short");
  // The long id loses its prefix, hyphens and dot: 32 hex digits followed by i01 make 35
  // characters, just within the limit. An id that already fits stays as it is.
  spec.add_addressids("ip-00112233-4455-6677-8899-aabbccddeeff.001");
  spec.add_ipaddress("10.0.0.4-10.0.0.5");
  spec.add_ipaddress("10.0.0.1");
  testing::ScopedLevel level(FW_LOG_PROTOBUF, 2);
  LogCapture log;
  CQrelFWProtoBuf::PrepareAddressSpec(spec);
  EXPECT_EQ(spec.addressids(0), "short");
  EXPECT_EQ(spec.addressids(1), "00112233445566778899aabbccddeeffi01");
  EXPECT_EQ(std::vector<std::string>(spec.ipaddress().begin(), spec.ipaddress().end()),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.4/31"}));
  EXPECT_TRUE(log.contains("[DEBUG(protobuf)]     restore local ip address 10.0.0.1\n"));
  EXPECT_TRUE(log.contains("[DEBUG(protobuf)]     add local ip/cidr from range: 10.0.0.4/31\n"));

  tarn::AddressSpec bad;
  // Forty characters without the long form above cannot be shortened to fit, so the spec is
  // refused with the same status as a container's id.
  bad.add_addressids(std::string(40, 'x'));
  EXPECT_EQ(statusOf([&] { CQrelFWProtoBuf::PrepareAddressSpec(bad); }), 32);
}

TEST(ContainerSets, ConvertAndCompare) {
  // Four texts with one repeat give three members, and both address families share the one set.
  tarn::Container ips = ipContainer("ip-1", {"10.0.0.2", "10.0.0.1", "10.0.0.2", "::1"});
  EXPECT_EQ(CQrelFWProtoBuf::IPContainer2Set(ips)->size(), 3u);
  // One unreadable text refuses the whole container, even after a good one.
  tarn::Container bad = ipContainer("ip-1", {"10.0.0.1", "nonsense"});
  EXPECT_EQ(statusOf([&] { CQrelFWProtoBuf::IPContainer2Set(bad); }), 33);

  tarn::Container vnics = ipContainer("vnic-1", {"00112233-4455-6677-8899-aabbccddeeff.001",
                                                 "00112233-4455-6677-8899-aabbccddeeff.002"});
  auto set = CQrelFWProtoBuf::VnicContainer2Set(vnics);
  EXPECT_EQ(set->size(), 2u);
  EXPECT_TRUE(CQrelFWProtoBuf::IsSameVnicSet(vnics, *set));
  // The count is still two, so the answer can only come from comparing the members.
  vnics.set_address(1, "00112233-4455-6677-8899-aabbccddeeff.003");
  EXPECT_FALSE(CQrelFWProtoBuf::IsSameVnicSet(vnics, *set));
  // A text that does not parse raises 33; it is not reported as a mere difference.
  vnics.set_address(1, "garbage");
  EXPECT_EQ(statusOf([&] { CQrelFWProtoBuf::IsSameVnicSet(vnics, *set); }), 33);

  tarn::Container hosts = ipContainer("host-1", {"h1", "h2"});
  auto hostSet = CQrelFWProtoBuf::HostContainer2Set(hosts);
  EXPECT_TRUE(CQrelFWProtoBuf::IsSameHostSet(hosts, *hostSet));
  hosts.add_address("h3");
  EXPECT_FALSE(CQrelFWProtoBuf::IsSameHostSet(hosts, *hostSet));

  tarn::AddressSpec spec;
  spec.add_macaddress("00:50:56:00:00:01");
  // The same MAC with and without a mask counts as two distinct members.
  spec.add_macaddress("00:50:56:00:00:01/ff:ff:ff:00:00:00");
  EXPECT_EQ(CQrelFWProtoBuf::MACAddressSpec2Set(spec, "src1")->size(), 2u);
}

TEST(ContainerSets, DebugLinesOnlyAtTheirLevels) {
  tarn::Container ips = ipContainer("ip-1", {"10.0.0.1", "2001:db8::/64"});
  {
    // The inner scope ends this capture before the level is raised, so the two captures do not
    // overlap.
    LogCapture log;
    CQrelFWProtoBuf::IPContainer2Set(ips);
    EXPECT_TRUE(log.lines().empty());
  }
  testing::ScopedLevel level(FW_LOG_PROTOBUF, 2);
  LogCapture log;
  CQrelFWProtoBuf::IPContainer2Set(ips);
  // The whole list is compared, so an extra line or another order fails as well.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[DEBUG(protobuf)]       found ipv4 address 10.0.0.1\n",
                             "[DEBUG(protobuf)]       found ipv6 address 2001:db8::/64\n",
                             "[DEBUG(protobuf)]   prepared ip container ip-1 with 2 addresses\n"}));
}

TEST(PortString2Spec, KindsAndRefusals) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t kind;
  };
  // Kind 1 is a single port and 2 a range. A comma list has no form in a single slot, and 70000 is
  // above 65535.
  const Case cases[] = {{"80", true, 1},
                        {"1000-2000", true, 2},
                        {"80,443", false, 0},
                        {"", false, 0},
                        {"70000", false, 0}};
  for (const Case& c : cases) {
    uint8_t slot[CQrelFWProtoBuf::kPortSlotSize];
    std::memset(slot, 0, sizeof slot);
    // Byte 1 is the high half of the little-endian header, so 0xF8 sets bits 11 to 15, which the
    // conversion has to keep.
    slot[1] = 0xF8;  // bits the caller owns
    LogCapture log;
    EXPECT_EQ(CQrelFWProtoBuf::PortString2Spec(2, c.text, slot, true), c.ok) << c.text;
    if (!c.ok) {
      // An empty text is refused silently, any other refused text with one line.
      EXPECT_EQ(log.lines().size(), *c.text ? 1u : 0u) << c.text;
      continue;
    }
    // Bits 0-1 hold the direction, bit 2 the negation and bits 3-10 the kind. For "80" here that
    // is 2 + 4 + (1 << 3) = 0x0E, and with the caller's bits 0xF80E.
    const uint16_t header = ByteOrder::LE::get16(slot, 0);
    EXPECT_EQ(header & 3, 2) << c.text;
    EXPECT_EQ(header & 4, 4) << c.text;
    EXPECT_EQ((header >> 3) & 0xFF, c.kind) << c.text;
    EXPECT_EQ(header & 0xF800, 0xF800) << c.text;
  }
  uint8_t slot[CQrelFWProtoBuf::kPortSlotSize] = {};
  LogCapture log;
  CQrelFWProtoBuf::PortString2Spec(1, "80,443", slot, false);
  EXPECT_TRUE(log.contains("[WARN] string2port error 36: unknown TCP/UDP port spec"));
}

// The slot a port text gets through the model's own reading of it, or false.
bool modelPortSlot(uint8_t direction, const char* text, uint8_t* slot, bool negate) {
  try {
    std::unique_ptr<CQrelFWProtocolSpec> spec(
        CQrelFWProtocolSpec::newL4PortSpecFromString(direction, text));
    // Kind 0 stands for every spec that is neither a port nor a range; such a text gives false
    // before the slot is touched.
    uint16_t kind = 0;
    if (spec->getType() == FW_OBJ_PROTOSPEC_L4PORT) kind = CQrelFWProtocolSpec::kPort;
    if (spec->getType() == FW_OBJ_PROTOSPEC_L4PORT_RANGE) kind = CQrelFWProtocolSpec::kPortRange;
    if (kind == 0) return false;
    // The upper five bits are carried over from the slot. With the 0x5a fill used below, direction
    // 1 and a plain port, the header is 0x5800 + 1 + 8 = 0x5809.
    ByteOrder::LE::put16(slot, 0,
                         static_cast<uint16_t>((ByteOrder::LE::get16(slot, 0) & 0xF800) |
                                               (direction & 3) | (negate ? 4 : 0) | (kind << 3)));
    return spec->toMessage(slot + CQrelFWProtocolSpec::kHeaderSize,
                           CQrelFWProtoBuf::kPortSlotSize - CQrelFWProtocolSpec::kHeaderSize,
                           nullptr);
  } catch (const CQrelFWException&) {
    return false;
  }
}

TEST(PortString2Spec, PlainPortsGiveTheModelsSlot) {
  // No answers are written here, since the model supplies them. The texts sit on the edges: 65535
  // and 65536, leading zeros, signs, blanks, a letter among the digits, and a range of one port.
  const char* const texts[] = {"0",     "1",      "80", "443",       "65535", "65536",
                               "99999", "123456", "00", "080",       "+80",   "-80",
                               " 80",   "80 ",    "8o", "1000-2000", "80:90", "5-5"};
  for (const char* text : texts) {
    for (bool negate : {false, true}) {
      SCOPED_TRACE(std::string("'") + text + (negate ? "' negated" : "'"));
      uint8_t expected[CQrelFWProtoBuf::kPortSlotSize], got[CQrelFWProtoBuf::kPortSlotSize];
      // Both slots begin with the same nonzero fill, so a byte written by only one side, or a
      // caller's bit lost by one, shows in the comparison.
      std::memset(expected, 0x5a, sizeof expected);
      std::memset(got, 0x5a, sizeof got);
      LogCapture log;
      const bool ok = modelPortSlot(1, text, expected, negate);
      EXPECT_EQ(CQrelFWProtoBuf::PortString2Spec(1, text, got, negate), ok);
      // The capture covers the model's call too, so a success must be silent on both sides and a
      // refusal may log one line in all.
      EXPECT_EQ(log.lines().size(), ok ? 0u : 1u);
      if (ok) {
        EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0);
      }
    }
  }
}

TEST(ALGName2Type, WholeCaseSensitiveNames) {
  // The TCP and UDP forms of an RPC name share a code. Case and a trailing blank matter, and both
  // null and an empty name give 0.
  const std::pair<const char*, uint32_t> cases[] = {
      {"FTP", 1},        {"ORACLE_TNS", 2},  {"MS_RPC_TCP", 4},
      {"MS_RPC_UDP", 4}, {"SUN_RPC_TCP", 3}, {"SUN_RPC_UDP", 3},
      {"ftp", 0},        {"FTP ", 0},        {"", 0},
      {nullptr, 0}};
  for (const auto& [name, code] : cases)
    EXPECT_EQ(CQrelFWProtoBuf::ALGName2Type(name), code) << (name ? name : "null");
}

}  // namespace
}  // namespace QrelFirewall
