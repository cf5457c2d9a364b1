/*
 * Checks the byte layout and size limits of an IPFIX message while it is being built. Adding a
 * record opens a set for its template or extends the current one, and a record that does not fit
 * is refused; the tests then read the raw buffer back. The message header is read little-endian
 * here, but sets, templates and records big-endian, so a check has to use the helper that fits the
 * area it reads.
 */
#include "flow/QrelIpfixPacket.h"

#include <gtest/gtest.h>

#include <cstring>

#include "IpfixTestSupport.h"
#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

using namespace testing;
namespace BE = ByteOrder::BE;
namespace LE = ByteOrder::LE;

CQrelIpfixRecord v4Record(uint64_t flowId = 1) {
  KernelFlow flow(flowId, 2, 6, F::kFamilyIPv4);
  flow.address(F::kIPv4Area.source, "10.0.0.1").address(F::kIPv4Area.dest, "10.0.0.2");
  // The two numbers are packets, then octets; the last argument is the update flag.
  return CQrelIpfixRecord(asRecords(flow.bytes()), kVnicText, 3, 4, false);
}

CQrelIpfixRecord v6Record(uint64_t flowId = 2) {
  KernelFlow flow(flowId, 2, 17, F::kFamilyIPv6);
  return CQrelIpfixRecord(asRecords(flow.bytes()), kVnicText, 3, 4, false);
}

TEST(IpfixPacket, EmptyMessageIsItsHeader) {
  CQrelIpfixPacket packet;
  EXPECT_EQ(packet.length(), 16);
  EXPECT_EQ(LE::get16(packet.data(), 0), 10);
  // Starts at 4 to pass over version and length; export time, sequence and domain are zero until
  // something sets them.
  for (size_t off = 4; off < 16; ++off) EXPECT_EQ(packet.data()[off], 0) << off;
}

TEST(IpfixPacket, TemplateSetHoldsBothTemplatesWithEnterpriseElements) {
  CQrelIpfixPacket packet;
  packet.writeTemplates(77);
  // The set header takes 4 bytes and each template 4 + 17 * 4 + 3 * 8 = 96, so the templates start
  // at 4 and 100 within the set.
  ASSERT_EQ(packet.length(), 16 + 196);
  EXPECT_EQ(LE::get32(packet.data(), 12), 77u);
  EXPECT_EQ(LE::get32(packet.data(), 8), 0u);  // templates are no data records
  const uint8_t* set = packet.data() + 16;
  EXPECT_EQ(BE::get16(set, 0), 2);
  EXPECT_EQ(BE::get16(set, 2), 196);
  // Each template: id, 20 fields, then 17 plain specifiers and 3 of 8 bytes.
  for (auto [at, id, address] : {std::tuple{4, 256, 8}, std::tuple{100, 257, 27}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(BE::get16(set, at), id);
    EXPECT_EQ(BE::get16(set, at + 2), 20);
    // Two MAC address specifiers of 4 bytes come first, so this is the source address: element 8
    // for IPv4, 27 for IPv6.
    EXPECT_EQ(BE::get16(set, at + 4 + 8), address);
    size_t enterprise = at + 4 + 16 * 4;
    // The top bit marks an enterprise element, so 0x83B6 is element 950, and the enterprise number
    // follows its id and length.
    for (uint16_t element : {0x83B6, 0x83B7, 0x83B8}) {
      EXPECT_EQ(BE::get16(set, enterprise), element);
      EXPECT_EQ(BE::get32(set, enterprise + 4), kIpfixEnterpriseNumber);
      enterprise += 8;
    }
    EXPECT_EQ(BE::get16(set, enterprise), 210);  // padding closes the template
    EXPECT_EQ(BE::get16(set, enterprise + 2), 1);
  }
}

TEST(IpfixPacket, SeventeenIPv4RecordsFillOneMessageAndTheEighteenthChangesNothing) {
  CQrelIpfixPacket packet;
  CQrelIpfixRecord record = v4Record();
  for (int i = 0; i < 17; ++i) packet.addRecord(kIpfixTemplateIPv4, record, 5);
  // That is 1380 bytes; an eighteenth record would need 1460.
  ASSERT_EQ(packet.length(), 20 + 17 * 80);
  EXPECT_EQ(packet.recordCount(), 17u);
  EXPECT_EQ(BE::get16(packet.data(), 16), 256);
  EXPECT_EQ(BE::get16(packet.data(), 18), 4 + 17 * 80);

  // Copies the full capacity, not just the used length, so bytes left behind the end by a refused
  // record would show.
  std::vector<uint8_t> before(packet.data(), packet.data() + CQrelIpfixPacket::kCapacity);
  EXPECT_THROW(packet.addRecord(kIpfixTemplateIPv4, record, 5), CIpfixPacketFullException);
  // Domain 6 differs from the 5 already in the header, so a refusal that came after writing the
  // domain would fail the comparison.
  EXPECT_FALSE(packet.tryAddRecord(kIpfixTemplateIPv4, record, 6));
  EXPECT_EQ(std::memcmp(before.data(), packet.data(), before.size()), 0);

  packet.reset();
  EXPECT_EQ(packet.length(), 16);
  EXPECT_EQ(packet.recordCount(), 0u);
  packet.addRecord(kIpfixTemplateIPv4, record, 5);
  EXPECT_EQ(packet.length(), 16 + 4 + 80);  // a new set after the reset
}

TEST(IpfixPacket, TemplatesDoNotFitBehindRecords) {
  CQrelIpfixPacket packet;
  for (int i = 0; i < 16; ++i) packet.addRecord(kIpfixTemplateIPv4, v4Record(), 9);
  // The 196-byte template set would bring the 1300 bytes in use to 1496.
  EXPECT_THROW(packet.writeTemplates(9), CIpfixPacketFullException);
  EXPECT_EQ(packet.length(), 20 + 16 * 80);
}

TEST(IpfixPacket, UnknownTemplateTypeIsRefused) {
  CQrelIpfixPacket packet;
  for (int type : {0, 3, -1}) {
    try {
      packet.addRecord(type, v4Record(), 1);
      ADD_FAILURE() << type;
    } catch (const CQrelFWException& e) {
      EXPECT_EQ(e.getCode(), FW_STATUS_NOT_SUPPORTED);
    }
  }
  // Still the bare header: the type is refused before a set is opened for it.
  EXPECT_EQ(packet.length(), 16);
}

TEST(IpfixPacket, EachTemplateGetsItsOwnSetInOrder) {
  CQrelIpfixPacket packet;
  packet.addRecord(kIpfixTemplateIPv4, v4Record(), 1);
  packet.addRecord(kIpfixTemplateIPv4, v4Record(), 1);
  packet.addRecord(kIpfixTemplateIPv6, v6Record(), 1);
  // Against the callers' order: a new set, never a record inside another's.
  packet.addRecord(kIpfixTemplateIPv4, v4Record(), 1);
  const uint8_t* p = packet.data();
  std::vector<std::pair<int, int>> sets;
  // Steps from set to set by the length in each set header, which includes the header's own 4
  // bytes: 4 + 2 * 80 = 164 for the first.
  for (size_t at = 16; at < packet.length(); at += BE::get16(p, at + 2))
    sets.emplace_back(BE::get16(p, at), BE::get16(p, at + 2));
  EXPECT_EQ(sets, (std::vector<std::pair<int, int>>{{256, 164}, {257, 108}, {256, 84}}));
  EXPECT_EQ(packet.length(), 16 + 164 + 108 + 84);
  EXPECT_EQ(packet.recordCount(), 4u);
}

}  // namespace
}  // namespace QrelFirewall
