// The address-set configuration: validation and normalisation on load, the
// prepared message it hands to rulesets, and its printout of the message as
// stored.
#include "config/QrelFWProtoBufAddrSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../support/LogCapture.h"
#include "ConfigFixtures_testutil.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// The constructor reports a refused message by throwing, so the exception's code becomes the
// status the tables compare. Partial serialisation lets a set without its required fields reach
// the constructor.
FWStatus_t loadStatus(const tarn::ContainerSet& set) {
  const std::string bytes = set.SerializePartialAsString();
  try {
    CQrelFWProtoBufAddrSet object(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

tarn::ContainerSet emptySet(tarn::ActionType action = tarn::REPLACE) {
  tarn::ContainerSet set;
  set.set_action(action);
  set.set_id("cs-1");
  return set;
}

// The set owns the container; the returned pointer is for further changes while the set lives.
tarn::Container* addContainer(tarn::ContainerSet& set, tarn::ContainerType type,
                              const std::string& id, std::vector<std::string> addresses) {
  tarn::Container* c = set.add_container();
  c->set_type(type);
  c->set_action(tarn::REPLACE);
  c->set_id(id);
  c->set_generationnumber(3);
  for (auto& a : addresses) c->add_address(a);
  return c;
}

TEST(AddrSetLoad, PreparedMessageAndContext) {
  CQrelFWProtoBufAddrSet object(fixtureFormPath("containerset", "level9").c_str());
  const auto* set = static_cast<const tarn::ContainerSet*>(object.getObject());
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->container_size(), 3);
  EXPECT_EQ(std::vector<std::string>(set->container(0).address().begin(),
                                     set->container(0).address().end()),
            (std::vector<std::string>{"10.0.0.9", "192.168.0.0/24", "10.0.0.1/32", "10.0.0.2/31",
                                      "10.0.0.4/31", "10.0.0.6/32"}));
  // The prepared id has 35 characters. RefusedSets below shows an id of 36 that cannot be
  // shortened being refused.
  EXPECT_EQ(set->container(2).id(), "00112233445566778899aabbccddeefft03");
  PBContext_t ctx{};
  ASSERT_EQ(object.getContext(&ctx), FW_STATUS_OK);
  EXPECT_EQ(ctx.cfgType, QREL_CFG_ADDRSET);
  EXPECT_EQ(ctx.generationNumber, 0u);
  EXPECT_STREQ(ctx.id, "cs-1");
  // The answer is the same for null arguments, so no argument check comes before it.
  EXPECT_EQ(object.eval(nullptr, nullptr), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.posteval(nullptr, nullptr), FW_STATUS_NOT_SUPPORTED);
  // The data stay as loaded: printing shows the range, saving writes it.
  ScopedPrinting printing;
  ASSERT_EQ(object.print(capturePrinting, nullptr), FW_STATUS_OK);
  EXPECT_NE(
      printing.text().find("  Address    : 10.0.0.9 10.0.0.1-10.0.0.6 10.0.0.9 192.168.0.0/24\n"),
      std::string::npos);
  // Saving has to give back the loaded bytes exactly, so normalisation must work on a separate
  // message and leave these data alone.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(object.data()), object.length()),
            fixtureMessage("containerset"));
}

TEST(AddrSetLoad, RefusedSets) {
  struct Case {
    const char* what;
    tarn::ContainerSet set;
    FWStatus_t status;
  };
  std::vector<Case> cases;
  // The two accepted rows show that the bare set is valid by itself, so the refusals further down
  // come from what those rows change or add.
  cases.push_back({"REPLACE without containers", emptySet(), FW_STATUS_OK});
  cases.push_back({"UPDATE", emptySet(tarn::UPDATE), FW_STATUS_OK});
  cases.push_back({"CREATE", emptySet(tarn::CREATE), FW_STATUS_PARSING_ERROR});
  tarn::ContainerSet longId = emptySet();
  longId.set_id(std::string(64, 'x'));
  cases.push_back({"id of 64 characters", longId, FW_STATUS_PARSING_ERROR});
  // Each entry pairs a container type with an address that must make the load fail. The IPv6 range
  // is well formed but runs from one /64 into the next, as its fourth group goes from 0 to 1.
  const std::pair<tarn::ContainerType, std::vector<std::string>> bad[] = {
      {tarn::IPSET, {"10.0.0.300"}}, {tarn::IPSET, {"2001:db8::1-2001:db8:0:1::1"}},
      {tarn::MACSET, {"00:50"}},     {tarn::VNICSET, {"not-a-vnic"}},
      {tarn::PORTSET, {"80"}},       {tarn::HOSTSET, {"host-1"}},
  };
  for (const auto& [type, addresses] : bad) {
    tarn::ContainerSet set = emptySet();
    addContainer(set, type, "c-1", addresses);
    cases.push_back({"bad container", set, FW_STATUS_PARSING_ERROR});
  }
  tarn::ContainerSet uncut = emptySet();
  addContainer(uncut, tarn::IPSET, std::string(36, 'c'), {"10.0.0.1"});
  cases.push_back({"a 36-character id that cannot be shortened", uncut, FW_STATUS_PARSING_ERROR});
  // A default message has no field set and serialises to zero bytes, so this row loads an empty
  // buffer.
  cases.push_back({"not a message", tarn::ContainerSet(), FW_STATUS_PARSING_ERROR});

  // The capture has to exist before the loads, because the warnings checked afterwards are written
  // while the constructors run.
  LogCapture log;
  // The check does not stop the loop, so one wrong row still lets the others report.
  for (const Case& c : cases) EXPECT_EQ(loadStatus(c.set), c.status) << c.what;
  EXPECT_TRUE(log.contains("[WARN] invalid addrset action: 0\n"));
  EXPECT_TRUE(log.contains("[WARN] parse addrset error 7: unsupported container type 2"));
}

TEST(AddrSetPrint, NoVnicLineForAnEmptyList) {
  tarn::ContainerSet set = emptySet();
  addContainer(set, tarn::MACSET, "mac-1", {"00:50:56:00:00:01"});
  const std::string bytes = set.SerializeAsString();
  CQrelFWProtoBufAddrSet object(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ScopedPrinting printing;
  ASSERT_EQ(object.dump(capturePrinting, nullptr), FW_STATUS_OK);
  // The text is compared whole, so a vNIC line, even an empty one, would fail the test.
  EXPECT_EQ(printing.text(),
            "##################################################\n"
            "#             addrset message dump               #\n"
            "##################################################\n"
            "ActionType      : replace\n"
            "Id              : cs-1\n"
            "Container Count: 1\n"
            "mac container mac-1 {\n"
            "  Action Type: replace\n"
            "  Generation : 3\n"
            "  Address    : 00:50:56:00:00:01\n"
            "}\n");
}

}  // namespace
}  // namespace QrelFirewall
