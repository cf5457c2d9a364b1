/*
 * Parses lists of ethertypes and protocols, then prints flow exclusion records in a compact and a
 * long form and compares the text. Both printer tests use a record built field by field at fixed
 * offsets by ipv4Record. The compact form is printed through capture, which appends to gPrinted,
 * so that string has to be cleared before each print. The long form goes through fprintf into a
 * memory stream and is then checked column by column.
 */
#include "support/QrelFWFlowExclusion.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"

namespace QrelFirewall {
namespace {

using F = FWFlowExclusion_t;

// Items may be split by commas, blanks or tabs. The results are stored in network byte order,
// hence the ntohs before each comparison.
TEST(String2Ethertypes, NumbersInAnyBaseUpToMax) {
  uint16_t out[4] = {};
  int count = -1;
  ASSERT_TRUE(string2ethertypes("0x0800, 0x86dd\t2054", out, 4, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ntohs(out[0]), 0x0800);
  EXPECT_EQ(ntohs(out[1]), 0x86dd);
  EXPECT_EQ(ntohs(out[2]), 2054);
  ASSERT_TRUE(string2ethertypes("1,2,3,4,5", out, 4, &count));
  EXPECT_EQ(count, 4);  // the fifth item is ignored
  // 0x10000 is one more than 16 bits can hold, so it is refused rather than cut to 0.
  EXPECT_FALSE(string2ethertypes("0x10000", out, 4, &count));
  EXPECT_FALSE(string2ethertypes("-1", out, 4, &count));
  EXPECT_FALSE(string2ethertypes("0x800,ip", out, 4, &count));
  EXPECT_FALSE(string2ethertypes("1", out, 0, &count));
  EXPECT_FALSE(string2ethertypes(nullptr, out, 4, &count));
}

TEST(String2Protocols, NamesOrNumbersUpToMax) {
  uint8_t out[8] = {};
  int count = -1;
  ASSERT_TRUE(string2protocols("tcp,udp 47,icmp", out, 8, &count));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 17);
  EXPECT_EQ(out[2], 47);
  EXPECT_EQ(out[3], 1);
  ASSERT_TRUE(string2protocols("1 2 3", out, 2, &count));
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(string2protocols("256", out, 8, &count));
  EXPECT_FALSE(string2protocols("nosuchproto", out, 8, &count));
  // Hex is refused here, although string2ethertypes accepts it.
  EXPECT_FALSE(string2protocols("0x6", out, 8, &count));
  EXPECT_FALSE(string2protocols("tcp", out, 0, &count));
}

const uint8_t kUuid[16] = {0x42, 0x1f, 0x3e, 0x5a, 0x01, 0x02, 0xab, 0xcd,
                           0xef, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x7f};

// A record with every IPv4 item and both vNIC kinds.
F ipv4Record() {
  F r{};
  // Only items whose bit is set here are printed. The destination MAC has no bit, so its field
  // stays empty in the compact line and shows "*" in the long row.
  uint32_t present = F::kSrcMac | F::kEthertypes | F::kSrcIp | F::kDstIp | F::kDstIpRange |
                     F::kProtocols | F::kSrcPort | F::kDstPort | F::kSrcVnic | F::kDstVm;
  ByteOrder::LE::put32(r.raw, F::kPresentOffset, present);
  // A negated item is printed with a leading "!". The destination carries its negate bit under
  // both the address and the range flag.
  ByteOrder::LE::put32(r.raw, F::kNegateOffset, F::kSrcMac | F::kDstIp | F::kDstIpRange);
  const uint8_t mac[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(r.raw + F::kSrcMacOffset, mac, 6);
  std::memset(r.raw + F::kSrcMacMaskOffset, 0xff, 6);
  r.raw[F::kEthertypeCountOffset] = 2;
  uint16_t e[2] = {htons(0x0800), htons(0x86dd)};
  std::memcpy(r.raw + F::kEthertypesOffset, e, 4);
  inet_pton(AF_INET, "10.0.0.0", r.raw + F::kSrcIpOffset);
  inet_pton(AF_INET, "255.0.0.0", r.raw + F::kSrcIPv4MaskOffset);
  inet_pton(AF_INET, "10.0.0.1", r.raw + F::kDstIpOffset);
  inet_pton(AF_INET, "10.0.0.9", r.raw + F::kDstIPv4MaskOffset);
  r.raw[F::kProtocolCountOffset] = 3;
  r.raw[F::kProtocolsOffset] = 6;
  r.raw[F::kProtocolsOffset + 1] = 17;
  r.raw[F::kProtocolsOffset + 2] = 254;
  // The high source port stays zero and the port prints as a plain 80; with both ends set, the
  // destination prints as 1000-2000.
  uint16_t p = htons(80);
  std::memcpy(r.raw + F::kSrcPortLowOffset, &p, 2);
  uint16_t lo = htons(1000), hi = htons(2000);
  std::memcpy(r.raw + F::kDstPortLowOffset, &lo, 2);
  std::memcpy(r.raw + F::kDstPortHighOffset, &hi, 2);
  // Both ends get the same UUID to show the two notations: the vNIC prints as a dashed UUID
  // followed by its index, ".003", the VM as spaced hex bytes.
  std::memcpy(r.raw + F::kSrcUuidOffset, kUuid, 16);
  ByteOrder::LE::put32(r.raw, F::kSrcIndexOffset, 3);
  std::memcpy(r.raw + F::kDstUuidOffset, kUuid, 16);
  return r;
}

std::string gPrinted;
int capture(void* context, const char* format, ...) {
  // The printer must hand its context on unchanged, as fprintf would need its stream.
  EXPECT_EQ(context, &gPrinted);
  char buffer[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  gPrinted += buffer;
  return n;
}

std::string printLong(const F& r) {
  char* data = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&data, &size);
  PrintFlowExclusionLong(fprintf, stream, &r);
  // Closing the stream flushes it and makes data and size final; the buffer then belongs to the
  // caller, who has to free it.
  std::fclose(stream);
  std::string text(data, size);
  std::free(data);
  return text;
}

TEST(PrintFlowExclusion, CompactLine) {
  F r = ipv4Record();
  gPrinted.clear();
  PrintFlowExclusion(capture, &gPrinted, &r);
  // Ten fields are parted by nine bars. Protocols 6 and 17 print as names, while 254 prints as a
  // number.
  EXPECT_EQ(gPrinted,
            "!00:11:22:33:44:55/ff:ff:ff:ff:ff:ff||0x0800,0x86dd|10.0.0.0/255.0.0.0|"
            "!10.0.0.1-10.0.0.9|tcp,udp,254|80|1000-2000|"
            "421f3e5a-0102-abcd-ef10-20304050607f.003|"
            "42 1f 3e 5a 01 02 ab cd-ef 10 20 30 40 50 60 7f\n");

  F empty{};
  gPrinted.clear();
  PrintFlowExclusion(capture, &gPrinted, &empty);
  EXPECT_EQ(gPrinted, "|||||||||\n");
}

TEST(PrintFlowExclusion, LongRowColumns) {
  const size_t widths[10] = {37, 37, 29, 79, 79, 34, 13, 13, 49, 49};
  F r = ipv4Record();
  std::string row = printLong(r);
  // The ten widths add up to 419, and the newline is the one extra character.
  ASSERT_EQ(row.size(), 419u + 1);
  EXPECT_EQ(row.back(), '\n');
  // Cuts out column i at the sum of the widths before it and drops the padding; column 2, for
  // example, starts at 37 + 37 = 74.
  auto column = [&](int i) {
    size_t start = 0;
    for (int k = 0; k < i; ++k) start += widths[k];
    std::string c = row.substr(start, widths[i]);
    return c.substr(0, c.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(column(0), "!00:11:22:33:44:55/ff:ff:ff:ff:ff:ff");
  EXPECT_EQ(column(1), "*");
  EXPECT_EQ(column(2), "0x0800,0x86dd");
  EXPECT_EQ(column(4), "!10.0.0.1-10.0.0.9");
  EXPECT_EQ(column(6), "80");
  EXPECT_EQ(column(7), "1000-2000");
  EXPECT_EQ(column(9), "42 1f 3e 5a 01 02 ab cd-ef 10 20 30 40 50 60 7f");

  // An IPv6 range of 79 characters is cut so one blank still ends its column.
  F v6{};
  ByteOrder::LE::put32(v6.raw, F::kPresentOffset, F::kIPv6 | F::kSrcIp | F::kSrcIpRange);
  inet_pton(AF_INET6, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe", v6.raw + F::kSrcIpOffset);
  inet_pton(AF_INET6, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", v6.raw + F::kSrcIPv6MaskOffset);
  row = printLong(v6);
  std::string full =
      "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
  ASSERT_EQ(full.size(), 79u);
  // The source address is column 3 and starts at 103. The text fills all 79 places, so its last
  // character gives way to the blank.
  EXPECT_EQ(row.substr(37 + 37 + 29, 79), full.substr(0, 78) + " ");
  gPrinted.clear();
  PrintFlowExclusion(capture, &gPrinted, &v6);
  // The compact form has no column widths and prints the same range in full.
  EXPECT_EQ(gPrinted, "|||" + full + "||||||\n");
}

}  // namespace
}  // namespace QrelFirewall
