/*
 * Pins the numeric type id that the classes in the table return from getType(). Rows pair a
 * literal id with a factory, and one loop builds the object, compares the ids and frees it before
 * the next row runs. The five rule action rows share id 15, so there the id names a family and not
 * a concrete action. The other rows have an id of their own.
 */
#include "model/QrelFWObjectType.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressEtherMask.h"
#include "model/QrelFWAddressEtherRange.h"
#include "model/QrelFWAddressIPList.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWAddressIPv6CIDR.h"
#include "model/QrelFWAddressIPv6Range.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWAddressMACList.h"
#include "model/QrelFWConnectionList.h"
#include "model/QrelFWIDList.h"
#include "model/QrelFWProtocolSpecDSCP.h"
#include "model/QrelFWProtocolSpecICMPType.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecL4PortRange.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWProtocolSpecTCPFlags.h"
#include "model/QrelFWProtocolSpecTCPOptions.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "model/QrelFWRuleActionMacRewrite.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "model/QrelFWRuleList.h"

namespace QrelFirewall {
namespace {

// The ids are fixed: the rule-text parser, the configuration objects and the
// record type of single addresses all depend on them.
TEST(ObjectType, EveryClassReportsItsFixedId) {
  // Static storage lets the captureless macrewrite lambda use it. The MAC and id values below are
  // locals, so the rows using them capture by reference and must run before the test body returns.
  static const uint8_t mac[6] = {};
  const fw_ether_t m1 = {{0, 0, 0, 0, 0, 1}}, m2 = {{0, 0, 0, 0, 0, 2}};
  const FWAddrSetID_t noId = {};
  struct Case {
    uint32_t id;
    std::function<IQrelFWObject*()> make;
  };
  // The ids are written as plain numbers, so renumbering a class fails here even when its users
  // follow the change. They are not contiguous; no row uses 10 or 77, for example.
  const Case cases[] = {
      {0, [] { return new CQrelFWAddressAny(); }},
      {1, [] { return new CQrelFWAddressIPv4("10.0.0.1", false); }},
      {2, [] { return new CQrelFWAddressIPv6("::1", false); }},
      {3, [] { return new CQrelFWAddressIPv4Range("10.0.0.1-10.0.0.2", false); }},
      {4, [] { return new CQrelFWAddressIPv6Range("::1-::2", false); }},
      {5, [] { return new CQrelFWAddressIPv4CIDR("10.0.0.0/8", false); }},
      {6, [] { return new CQrelFWAddressIPv6CIDR("::/8", false); }},
      {7, [&] { return new CQrelFWAddressEther(m1, false); }},
      {8, [&] { return new CQrelFWAddressEtherRange(m1, m2, false); }},
      {9, [&] { return new CQrelFWAddressEtherMask(m1, m2, false); }},
      {11, [] { return new CQrelFWAddrSetID("s", false); }},
      {12, [&] { return new CQrelFWAddressIPList(noId, nullptr, 0); }},
      {13, [&] { return new CQrelFWAddressMACList(noId, nullptr, 0); }},
      {14, [] { return new CQrelFWProtocol(true, 6, true, false); }},
      {15, [] { return new CQrelFWRuleActionAccept(); }},
      {15, [] { return new CQrelFWRuleActionJumpto("rs"); }},
      {15, [] { return new CQrelFWRuleActionSNAT(new CQrelFWAddressAny()); }},
      {15, [] { return new CQrelFWRuleActionDNAT(new CQrelFWAddressAny(), 0, 0); }},
      {15, [] { return new CQrelFWRuleActionMacRewrite(mac); }},
      {16,
       [] {
         // Null spec lists, addresses and action are accepted, as is a protocol that is not
         // defined (first argument false). A rule needs no more than this to report its id.
         return new CQrelFWRule(1, 0, 0, new CQrelFWProtocol(false, 0, true, false), nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {17, [] { return new CQrelFWRuleList(); }},
      {69, [] { return new CQrelFWProtocolSpecL4Port(0, 80, false); }},
      {70, [] { return new CQrelFWProtocolSpecL4PortRange(0, 80, 90, false); }},
      {71, [] { return new CQrelFWProtocolSpecL4PortSet(0, false); }},
      {72, [] { return new CQrelFWProtocolSpecTCPFlags(0, 2, false); }},
      {73, [] { return new CQrelFWProtocolSpecTCPOptions(0, nullptr, 0, false); }},
      {74, [] { return new CQrelFWProtocolSpecICMPType(0, 8, false); }},
      {75, [] { return new CQrelFWProtocolSpecStateless(); }},
      {76, [] { return new CQrelFWProtocolSpecDSCP(1); }},
      {78, [] { return new CQrelFWProtocolSpecList(0); }},
      {80, [] { return new CQrelFWConnectionList(); }},
      {81, [] { return new CQrelFWIDList(); }},
      {83, [] { return new CQrelFWAddressList(); }},
  };
  for (const auto& c : cases) {
    // The pointer frees the object through its interface type at the end of each pass. The text
    // after the comparison is evaluated only on a mismatch, to show which object had the wrong id.
    std::unique_ptr<IQrelFWObject> object(c.make());
    EXPECT_EQ(object->getType(), c.id) << object->toString();
  }
}

}  // namespace
}  // namespace QrelFirewall
