// setaddrsetcfg getvalid: only the entries the kernel returned are printed,
// each address whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "apps/LibraryCommand_testutil.h"
#include "apps/LibraryRecords_testutil.h"

using namespace Qrelioctl;
using records::ipv4;

namespace {

LibraryOutcome getvalid(FakeFirewall& k, const std::string& set) {
  return runAgainst(k, kSetAddrSetCfgRow,
                    {"qrelioctl", "setaddrsetcfg", "-f", kTestFilter, "-a", set, "getvalid"});
}

FakeFirewall threeMembers() {
  FakeFirewall k;
  k.addrsets = {{"web", {ipv4(10, 0, 0, 1), ipv4(10, 0, 0, 2), ipv4(10, 0, 0, 3)}, {}, {}}};
  k.validBytes["web"] = {1, 0, 3};
  return k;
}

TEST(SetAddrSetCfg, GetValidPrintsWhatCameBack) {
  FakeFirewall k = threeMembers();
  LibraryOutcome r = getvalid(k, "web");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out,
            "addrset web {\n"
            "ip 10.0.0.1   dlb_valid_cnt = 0x01,\n"
            "ip 10.0.0.2   dlb_valid_cnt = 0x00,\n"
            "ip 10.0.0.3   dlb_valid_cnt = 0x03,\n"
            "}\n");

  // Fewer entries than the size: the others are not printed as "any".
  k.validLimit = 2;
  r = getvalid(k, "web");
  EXPECT_EQ(r.out,
            "addrset web {\n"
            "ip 10.0.0.1   dlb_valid_cnt = 0x01,\n"
            "ip 10.0.0.2   dlb_valid_cnt = 0x00,\n"
            "}\n");

  k.validLimit = 0;
  r = getvalid(k, "web");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "there is no address in addrset web.\n}\n");
}

TEST(SetAddrSetCfg, GetValidOfAnEmptyOrUnknownSet) {
  FakeFirewall k;
  k.addrsets = {{"empty", {}, {}, {}}};
  LibraryOutcome r = getvalid(k, "empty");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "addrset empty {\n}\n");
  EXPECT_EQ(r.opcodes, std::vector<uint16_t>{14});

  r = getvalid(k, "nosuch");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: failed to get size of addrset nosuch: no addrset\n");
}

// The address of setvalid and clearvalid is read whole and in its full
// form, and a refused one asks nothing.
TEST(SetAddrSetCfg, AddressIsReadWhole) {
  for (const char* address : {"10.0.0.1 junk", "10.0.0.1x", "10.0.0", "2001:db8::1 x"}) {
    for (const char* op : {"setvalid", "clearvalid"}) {
      FakeFirewall k = threeMembers();
      LibraryOutcome r = runAgainst(
          k, kSetAddrSetCfgRow,
          {"qrelioctl", "setaddrsetcfg", "-f", kTestFilter, "-a", "web", "-i", address, op});
      EXPECT_EQ(r.rc, 1) << address << " " << op;
      EXPECT_EQ(r.err, "ERROR: invalid ip address.\n");
      EXPECT_TRUE(r.opcodes.empty());
    }
  }
}

}  // namespace
