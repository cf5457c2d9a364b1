/*
 * Exercises address lists, both filled member by member and built from 40-byte records. The first
 * accepted IP or MAC member fixes a list's kind, and later members must fit it. A refused add()
 * returns false and logs a warning, while newAddressList() throws for the same mistake. The
 * remaining tests cover the written bytes, the printed text and the comparison of lists.
 */
#include "model/QrelFWAddressList.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressIPList.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv6CIDR.h"
#include "model/QrelFWAddressMACList.h"
#include "model/QrelFWObjectType.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

// The id starts zeroed and the copy stops one byte short of the field, so the text stays
// terminated and longer text is cut.
FWAddrSetID_t setId(const char* text) {
  FWAddrSetID_t id = {};
  std::strncpy(id.id, text, sizeof id.id - 1);
  return id;
}

// Zeroes the record before writing, because toMessage() may leave bits it does not own as they
// were, such as the other flag bits in byte 2.
FWAddress_t recordOf(const CQrelFWAddress& a) {
  FWAddress_t r;
  std::memset(r.raw, 0, sizeof r.raw);
  EXPECT_TRUE(a.toMessage(r.raw, sizeof r.raw, nullptr));
  return r;
}

TEST(AddressList, MemberRulesFixTheKindAndRefuseOthers) {
  LogCapture log;
  CQrelFWAddressList list;
  // An "any" member is accepted but leaves the kind open; the IPv4 member after it settles the
  // kind as IP.
  EXPECT_TRUE(list.add(new CQrelFWAddressAny()));
  EXPECT_EQ(list.getKind(), FW_ADDRSET_TYPE_NONE);
  // Members that are accepted come from new and are not deleted here, as the list takes them over.
  // Members expected to be refused live on the stack, so accepting one by mistake would also break
  // ownership.
  EXPECT_TRUE(list.add(new CQrelFWAddressIPv4("10.0.0.1", false)));
  EXPECT_EQ(list.getKind(), FW_ADDRSET_TYPE_IP);
  EXPECT_FALSE(list.hasIPv6());

  CQrelFWAddressEther mac("00:11:22:33:44:55", false);
  EXPECT_FALSE(list.add(&mac));  // refused: the caller keeps it
  CQrelFWAddrSetID set("s", false);
  EXPECT_FALSE(list.add(&set));
  EXPECT_TRUE(list.add(new CQrelFWAddressIPv6CIDR("2001:db8::/32", false)));
  EXPECT_TRUE(list.hasIPv6());
  EXPECT_EQ(list.getCount(), 3u);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[WARN] cannot add non-IP address of type 7 into an IP set\n",
                             "[WARN] cannot add non-IP address of type 11 into an IP set\n"}));

  CQrelFWAddressList macs;
  EXPECT_TRUE(macs.add(new CQrelFWAddressEther("00:11:22:33:44:55", false)));
  CQrelFWAddressIPv4 ip("10.0.0.1", false);
  EXPECT_FALSE(macs.add(&ip));
  // With no kind fixed yet, a set reference is still refused, with a warning different from the
  // one an IP list gives.
  CQrelFWAddressList unset;
  EXPECT_FALSE(unset.add(&set));
  EXPECT_EQ(log.lines().back(), "[WARN] cannot add address of unsupported type 11\n");
  // The log keeps growing over the whole test: entries 0 and 1 came from the IP list, entry 2 from
  // the MAC list and entry 3 from the unset one.
  EXPECT_EQ(log.lines().at(2), "[WARN] cannot add non-MAC address of type 1 into a MAC set\n");
}

TEST(AddressList, WritesMembersBackToBackAndPrintsIdAndMembers) {
  CQrelFWAddressList empty;
  uint8_t buf[120];
  // Starts at 99 so that the 0 checked below must have been stored by toMessage(), which succeeds
  // on an empty list even with no room.
  uint32_t written = 99;
  EXPECT_EQ(empty.getMsgSize(), 0u);
  EXPECT_EQ(empty.toString(), "{}");
  EXPECT_TRUE(empty.toMessage(buf, 0, &written));
  EXPECT_EQ(written, 0u);

  CQrelFWAddressList list(setId("web"), true);
  list.add(new CQrelFWAddressIPv4("10.0.0.1", false));
  list.add(new CQrelFWAddressIPv4("10.0.0.2", true));
  // A list built this way reports 83 even though its members are IP addresses; lists read from
  // records report 12 or 13 instead.
  EXPECT_EQ(list.getType(), 83u);
  EXPECT_EQ(list.toString(), "not {webip 10.0.0.1, not ip 10.0.0.2}");
  EXPECT_EQ(list.getMsgSize(), 80u);
  // Two members of 40 bytes need 80, so 79 is refused.
  EXPECT_FALSE(list.toMessage(buf, 79, &written));
  std::memset(buf, 0, sizeof buf);
  EXPECT_TRUE(list.toMessage(buf, sizeof buf, &written));
  EXPECT_EQ(written, 80u);
  EXPECT_EQ(hex(buf, 0, 8), "01 00 00 00 0a 00 00 01");
  EXPECT_EQ(hex(buf, 40, 8), "01 00 01 00 0a 00 00 02");
  // The 40 bytes behind the two members must stay untouched.
  EXPECT_TRUE(allZero(buf, 80, 40));
}

TEST(AddressList, ListsFromRecordsKeepKindAndIPv6) {
  CQrelFWAddressIPv4 a("10.0.0.1", false);
  CQrelFWAddressIPv6CIDR b("2001:db8::/32", true);
  FWAddress_t records[2] = {recordOf(a), recordOf(b)};
  // The list is allocated for the caller, hence the unique_ptr. Its kind comes from the first
  // argument, and the IPv6 flag is derived from the second record.
  std::unique_ptr<CQrelFWAddressList> ips(
      CQrelFWAddressList::newAddressList(FW_ADDRSET_TYPE_IP, setId("s1"), records, 2));
  EXPECT_EQ(ips->getType(), 12u);
  EXPECT_EQ(ips->toString(), "ip {s1ip 10.0.0.1, not ip 2001:db8::/32}");
  EXPECT_EQ(ips->getKind(), FW_ADDRSET_TYPE_IP);
  EXPECT_TRUE(ips->hasIPv6());
  // A list read from records keeps refusing members of the other kind.
  CQrelFWAddressEther mac("00:11:22:33:44:55", false);
  LogCapture log;
  EXPECT_FALSE(ips->add(&mac));

  FWAddress_t macRecord = recordOf(mac);
  std::unique_ptr<CQrelFWAddressList> macs(
      CQrelFWAddressList::newAddressList(FW_ADDRSET_TYPE_MAC, setId(""), &macRecord, 1));
  EXPECT_EQ(macs->getType(), 13u);
  EXPECT_EQ(macs->toString(), "mac {mac 00:11:22:33:44:55}");
  EXPECT_EQ(macs->getKind(), FW_ADDRSET_TYPE_MAC);
  EXPECT_FALSE(macs->hasIPv6());
}

TEST(AddressList, RecordListsRefuseForeignMembersAndKinds) {
  CQrelFWAddressIPv4 ip("10.0.0.9", false);
  CQrelFWAddressEther mac("00:11:22:33:44:55", true);
  // One IP and one MAC record, so either kind meets a foreign member. As an IP list the second
  // record is at fault, as a MAC list the first, and the message is the text of the offending
  // member.
  FWAddress_t mixed[2] = {recordOf(ip), recordOf(mac)};
  EXPECT_EQ(refusal([&] {
              delete CQrelFWAddressList::newAddressList(FW_ADDRSET_TYPE_IP, setId("x"), mixed, 2);
            }),
            (Refusal{33, "not mac 00:11:22:33:44:55"}));
  EXPECT_EQ(refusal([&] {
              delete CQrelFWAddressList::newAddressList(FW_ADDRSET_TYPE_MAC, setId("x"), mixed, 2);
            }),
            (Refusal{33, "ip 10.0.0.9"}));
  EXPECT_EQ(refusal([&] { delete CQrelFWAddressList::newAddressList(3, setId("x"), mixed, 2); }),
            (Refusal{33, "unknown address type: 3"}));
  FWAddress_t bad = recordOf(ip);
  // Type 10 is no known member type, so the refusal names the number instead of calling it a
  // foreign address.
  bad.setType(10);
  EXPECT_EQ(refusal([&] {
              delete CQrelFWAddressList::newAddressList(FW_ADDRSET_TYPE_MAC, setId("x"), &bad, 1);
            }),
            (Refusal{33, "unknown address type: 10"}));
}

TEST(AddressList, ListsCompareByTypeOnly) {
  CQrelFWAddressList a, b;
  CQrelFWAddressIPv4 ip("10.0.0.1", false);
  // Two lists have the same type and there is no rule to order them by content, so compare()
  // throws. Against a single address the type decides: 1 is below 83, so the address comes first.
  EXPECT_EQ(refusal([&] { a.compare(&b); }), (Refusal{33, "compare address two sets"}));
  EXPECT_TRUE(ip.compare(&a));
  EXPECT_FALSE(a.compare(&ip));
}

}  // namespace
}  // namespace QrelFirewall
