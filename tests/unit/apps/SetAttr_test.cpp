// setattr: the connection it describes, and the attribute handle it makes,
// which is released on every path once made (the sanitizers watch for a
// leak or a bad free).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "apps/LibraryCommand_testutil.h"
#include "byteorder/ByteOrder.h"

using namespace Qrelioctl;

namespace {

// Where the request keeps the connection, and its count of attributes.
constexpr size_t kConnection = 12;
constexpr size_t kAttributeCount = 52;

LibraryOutcome setattr(FakeFirewall& k, std::vector<std::string> options) {
  std::vector<std::string> words{"qrelioctl", "setattr", "-f", kTestFilter};
  words.insert(words.end(), options.begin(), options.end());
  return runAgainst(k, kSetAttrRow, words);
}

TEST(SetAttr, SendsTheConnectionWithPortsInNetworkOrder) {
  struct Case {
    std::vector<std::string> options;
    uint8_t flags, protocol;
    size_t addressBytes;
  };
  const std::vector<Case> cases = {
      {{"-S", "10.0.0.1", "-D", "10.0.0.2", "-s", "258", "-d", "443"}, 0x02, 6, 4},
      {{"-S", "2001:db8::1", "-D", "2001:db8::2", "-s", "258", "-d", "443", "-i", "OUT", "-p",
        "udp"},
       0x05,
       17,
       16},
  };
  for (const Case& c : cases) {
    FakeFirewall k;
    LibraryOutcome r = setattr(k, c.options);
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_EQ(k.attributeRequests.size(), 1u);
    const uint8_t* conn = k.attributeRequests[0].data() + kConnection;
    EXPECT_EQ(conn[0], c.addressBytes == 4 ? 10 : 0x20);
    EXPECT_EQ(conn[16 + c.addressBytes - 1], 2);
    EXPECT_EQ(ByteOrder::BE::get16(conn, 32), 258);
    EXPECT_EQ(ByteOrder::BE::get16(conn, 34), 443);
    EXPECT_EQ(conn[36], c.flags);
    EXPECT_EQ(conn[39], c.protocol);
    // The fixed text always; no number without -t.
    EXPECT_EQ(ByteOrder::LE::get16(k.attributeRequests[0].data(), kAttributeCount), 1);
  }
}

TEST(SetAttr, NumberAndTextAddAttributes) {
  FakeFirewall k;
  LibraryOutcome r =
      setattr(k, {"-S", "10.0.0.1", "-D", "10.0.0.2", "-t", "4294967295", "-o", "x"});
  ASSERT_EQ(r.rc, 0) << r.err;
  ASSERT_EQ(k.attributeRequests.size(), 1u);
  EXPECT_EQ(ByteOrder::LE::get16(k.attributeRequests[0].data(), kAttributeCount), 3);
}

TEST(SetAttr, FailuresAfterTheHandleWasMadeStillReleaseIt) {
  const std::string filter = kTestFilter;
  {
    // The library takes texts below 128 bytes; a longer one must not wrap
    // to a short length either.
    for (size_t length : {size_t{128}, size_t{65536 + 5}}) {
      FakeFirewall k;
      LibraryOutcome r =
          setattr(k, {"-S", "10.0.0.1", "-D", "10.0.0.2", "-o", std::string(length, 'x')});
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(r.err, "ERROR: Failed to AddConnAttr for filter " + filter + ".\n");
      EXPECT_TRUE(k.attributeRequests.empty());
    }
  }
  {
    FakeFirewall k;
    k.failOpcode[49] = FW_STATUS_NOT_SUPPORTED;
    LibraryOutcome r = setattr(k, {"-S", "10.0.0.1", "-D", "10.0.0.2"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "ERROR: Failed to set attr for filter " + filter + ".\n");
  }
}

TEST(SetAttr, AddressesOfTwoFamiliesAreRefused) {
  FakeFirewall k;
  LibraryOutcome r = setattr(k, {"-S", "2001:db8::1", "-D", "10.0.0.2"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: Invalid SRC/DST Address\n");
  EXPECT_TRUE(r.opcodes.empty());
}

// Each address is read whole and in its full form: text after it, a short
// dotted form and a fifth group are refused, and nothing is asked.
TEST(SetAttr, AddressesAreReadWhole) {
  const std::vector<std::vector<std::string>> cases = {
      {"-S", "10.0.0.1 junk", "-D", "10.0.0.2"},
      {"-S", "10.0.0.1", "-D", "10.0.0.2x"},
      {"-S", "10.0.0", "-D", "10.0.0.2"},
      {"-S", "10.0.0.1", "-D", "10.0.0.2.3"},
      {"-S", "2001:db8::1", "-D", "2001:db8::2 junk"},
  };
  for (const auto& options : cases) {
    FakeFirewall k;
    LibraryOutcome r = setattr(k, options);
    EXPECT_EQ(r.rc, 1) << options[1] << " " << options[3];
    EXPECT_EQ(r.err, "ERROR: Invalid SRC/DST Address\n");
    EXPECT_TRUE(r.opcodes.empty());
  }
}

}  // namespace
