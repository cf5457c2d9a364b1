// The simulated host's system-information tree and filter calls, driven by
// the real client library so both sides of the calls are checked together,
// and with malformed calls that must be refused without harm.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "model/SimHost.h"
#include "model/SysInfoTree.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"

using namespace Sim;
using Platform::HvArg;
using Platform::HvCall;

namespace {

// Checks the simulated host's hypervisor calls from two sides: through the client library, which
// finds the host by way of the platform seam, and with raw argument lists that the library would
// not send. The fixture resets the library's state and installs the host before each test, then
// undoes both. The filter tests build on the same fixture but call the host directly and inspect
// its state after each step. Creating and destroying a filter each take two calls, so their order
// matters throughout.
const char* kHost = R"({"vms": [
  {"name": "a", "worldId": 1234, "vmId": 11, "uuid": "00112233-4455-6677-8899-aabbccddeeff",
   "vcpus": 2, "vnics": [{"index": 0}, {"index": 1}]},
  {"name": "b", "worldId": 2345, "uuid": "00112233-4455-6677-8899-aabbccddee00",
   "cartelId": 1234, "vnics": [{"index": 0}]}]})";

// Ties the library's lists to a unique_ptr, so they are released even when an ASSERT leaves the
// test early.
struct ListDeleter {
  void operator()(KiqParamList* h) const { KiqParam_Destroy(h); }
};
using List = std::unique_ptr<KiqParamList, ListDeleter>;

class SysInfoCallsTest : public ::testing::Test {
 protected:
  // The client's state belongs to the process and outlives a fixture, so it is reset before the
  // first call and again afterwards; otherwise one test could see what another left behind.
  void SetUp() override {
    Kiq_ResetProcessState();
    host.load(nlohmann::json::parse(kHost));
    Platform::installHost(&host);
  }
  void TearDown() override {
    // The seam was given a plain pointer to the member host, so it must be cleared before the
    // fixture is destroyed.
    Platform::installHost(nullptr);
    Kiq_ResetProcessState();
  }
  // Reads leaf 545 for one machine, with a one-entry list holding its id. The output starts as
  // zero, so look at the status before trusting a returned 0.
  int32_t cartelOf(int64_t vm, KIQ_Status* st) {
    List p(KiqParam_New(KiqLayout::kListInstance, 1));
    KiqParam_AddInt(p.get(), vm);
    uint8_t out[4] = {};
    *st = Kiq_Get(545, p.get(), out, 4);
    int32_t v;
    std::memcpy(&v, out, 4);
    return v;
  }
  SimHost host;
};

TEST_F(SysInfoCallsTest, ClientReadsTheMachinesOfTheHost) {
  char version[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(version, sizeof version, &ours), KIQ_OK);
  EXPECT_STREQ(version, SysInfoTree::kVersionText);
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(542, nullptr, &raw), KIQ_OK);
  List vms(raw);
  ASSERT_EQ(KiqParam_Count(vms.get()), 2u);
  int64_t id = 0;
  KiqParam_GetInt64(vms.get(), 1, &id);
  EXPECT_EQ(id, 101);  // 100 + its position when the host names none
  KIQ_Status st = 0;
  EXPECT_EQ(cartelOf(11, &st), 1234);
  EXPECT_EQ(st, KIQ_OK);
  // Machine a names no cartel and answers with its worldId, 1234. Machine b has worldId 2345, but
  // the cartelId it names wins.
  EXPECT_EQ(cartelOf(101, &st), 1234);
  cartelOf(5, &st);
  EXPECT_EQ(st, KIQ_NOT_FOUND);

  // The client walks the machines (542), then each machine's vcpus (546), and reads leaf 547 at
  // every end point. Machine a gives two and b, which names no number, gives one.
  const uint32_t path[] = {542, 546};
  KiqParamHandle* params = nullptr;
  uint8_t* data = nullptr;
  KIQ_Status* statuses = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(Kiq_GetAllInstances(2, path, nullptr, 0, 547, &params, &data, &statuses, &count),
            KIQ_OK);
  EXPECT_EQ(count, 3u);  // two vcpus, then one
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(statuses[i], KIQ_OK);
  // The three arrays belong to the caller and are released together, with the count they were
  // returned with.
  Kiq_FreeAllInstances(params, data, statuses, count);
}

TEST_F(SysInfoCallsTest, ManyMachinesMakeTheClientGrowItsList) {
  nlohmann::json doc = {{"vms", nlohmann::json::array()}};
  // The machines differ in worldId but share one UUID, which the host accepts.
  for (int i = 0; i < 130; ++i)
    doc["vms"].push_back({{"worldId", 5000 + i}, {"uuid", "00112233445566778899aabbccddeeff"}});
  host.load(doc);
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(542, nullptr, &raw), KIQ_OK);
  List vms(raw);
  EXPECT_EQ(KiqParam_Count(vms.get()), 130u);
}

TEST_F(SysInfoCallsTest, OtherDefinitionsNeedRemapping) {
  nlohmann::json doc = nlohmann::json::parse(kHost);
  doc["kernelDefinitions"] = "other";
  host.load(doc);
  // The order is the point here: the first read fails, the version check finds the differing
  // definitions and turns remapping on, and the same read then succeeds.
  KIQ_Status st = 0;
  cartelOf(11, &st);
  EXPECT_EQ(st, KIQ_IFACE_MISMATCH);  // compiled ids reach other nodes
  char version[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(version, sizeof version, &ours), KIQ_DEFS_MISMATCH);
  EXPECT_TRUE(KiqRemap_Active());
  EXPECT_EQ(cartelOf(11, &st), 1234);
  EXPECT_EQ(st, KIQ_OK);
  // An unknown word for the definitions is refused at load and not taken as the default.
  EXPECT_THROW(host.load(nlohmann::json::parse(R"({"kernelDefinitions": "newer"})")),
               std::runtime_error);
}

TEST_F(SysInfoCallsTest, MalformedCallsAreRefused) {
  // Builds the wire arguments by hand and passes them to the host, so the client's own checks
  // cannot catch the fault first.
  auto call = [&](uint32_t number, std::vector<Platform::HvWireArg> args) {
    HvCall c;
    c.call = number;
    c.args = std::move(args);
    host.hypervisorCall(c);
    return c;
  };
  auto val = [](uint64_t v) { return Platform::HvWireArg{HvArg::Value, v, {}}; };
  auto buf = [](uint8_t kind, std::vector<uint8_t> d) { return Platform::HvWireArg{kind, 0, d}; };
  // The 64-bit checksum travels as two arguments, low half first. It is correct in the calls that
  // test something else, so they are not refused for the checksum.
  const uint64_t sum = KiqNode_Checksum(545);
  std::vector<uint8_t> params(64, 0);
  params[8] = 50;  // fifty entries claimed in a block with room for none
  EXPECT_EQ(call(0x400, {}).status, KIQ_BAD_ARGUMENT);
  EXPECT_EQ(call(0x400, {buf(HvArg::Out, {0, 0})}).status, KIQ_BAD_ARGUMENT);
  // The claim of fifty entries must end as an instance not found, without reading beyond the 64
  // bytes sent.
  EXPECT_EQ(call(0x4AA, {val(545), val(0), buf(HvArg::In, params), val(sum & 0xFFFFFFFF),
                         val(sum >> 32), val(64), val(0), buf(HvArg::Out, {0, 0, 0, 0}), val(4)})
                .status,
            KIQ_NOT_FOUND);
  EXPECT_EQ(call(0x4AA, {val(545), val(0), buf(HvArg::In, {}), val(sum & 0xFFFFFFFF),
                         val(sum >> 32), val(0), val(0), buf(HvArg::Out, {0, 0}), val(4)})
                .status,
            KIQ_BAD_ARGUMENT);  // two bytes for a four-byte leaf
  // The output has the right size this time, so only the checksum halves 1 and 2 are wrong.
  EXPECT_EQ(call(0x4AA, {val(545), val(0), buf(HvArg::In, {}), val(1), val(2), val(0), val(0),
                         buf(HvArg::Out, {0, 0, 0, 0}), val(4)})
                .status,
            KIQ_IFACE_MISMATCH);
  std::vector<uint8_t> list(64, 0);
  list[16] = 200;  // capacity 200 in a block of 64 bytes
  const uint64_t vmSum = KiqNode_Checksum(542);
  EXPECT_EQ(call(0x4AD, {val(542), val(0), buf(HvArg::In, {}), val(vmSum & 0xFFFFFFFF),
                         val(vmSum >> 32), val(0), buf(HvArg::InOut, list), val(64)})
                .status,
            KIQ_BAD_ARGUMENT);
  EXPECT_EQ(call(0x4B0, {buf(HvArg::In, {'x', 0}), buf(HvArg::Out, {0, 0, 0, 0})}).status,
            KIQ_NOT_FOUND);
}

// The hypervisor's filter calls.
class FilterCallsTest : public SysInfoCallsTest {
 protected:
  // Lays out a 48-byte head, with the agent at 0, the parameter count at 40 and a policy word at
  // 44, then 260 bytes per parameter: a four-byte index and 256 bytes of text. Two parameters make
  // 48 + 520 = 568 bytes. The agent is copied without a length check, so one over 40 letters would
  // run into the count.
  static std::vector<uint8_t> config(const std::string& agent, uint32_t params = 0) {
    std::vector<uint8_t> c(48 + 260 * params, 0);
    std::memcpy(c.data(), agent.data(), agent.size());
    c[40] = static_cast<uint8_t>(params);
    for (uint32_t i = 0; i < params; ++i) {
      c[48 + 260 * i] = static_cast<uint8_t>(i);
      c[48 + 260 * i + 4] = 'p';
    }
    return c;
  }
  // An empty agent in the configuration turns this call into a request to destroy the filter in
  // that slot.
  HvCall create(uint32_t world, uint32_t vnic, uint32_t slot, std::vector<uint8_t> cfg) {
    HvCall c;
    c.call = 0x43e;
    c.args = {{HvArg::Value, world, {}},
              {HvArg::Value, vnic, {}},
              {HvArg::Value, slot, {}},
              {HvArg::In, 0, std::move(cfg)}};
    host.hypervisorCall(c);
    return c;
  }
  // Finishes whichever step is pending: a created filter becomes active, a destroyed one is
  // removed.
  HvCall activate(uint32_t world, uint32_t vnic, uint32_t slot) {
    HvCall c;
    c.call = 0x43d;
    c.args = {{HvArg::Value, world, {}}, {HvArg::Value, vnic, {}}, {HvArg::Value, slot, {}}};
    host.hypervisorCall(c);
    return c;
  }
  // The pointer leads into the host's own list, so fetch it anew after any call that may add or
  // remove filters.
  const SimFilter* filter(uint32_t world, uint32_t vnic, uint32_t slot) {
    for (const SimFilter& f : host.state().filters)
      if (f.worldId == world && f.vnicIndex == vnic && f.slot == slot) return &f;
    return nullptr;
  }
};

TEST_F(FilterCallsTest, CreateActivateDestroyDeactivate) {
  EXPECT_EQ(create(1234, 1, 3, config("ostrel-sfw", 2)).status, 0u);
  ASSERT_NE(filter(1234, 1, 3), nullptr);
  EXPECT_FALSE(filter(1234, 1, 3)->active);
  EXPECT_EQ(filter(1234, 1, 3)->name, "nic-1234-eth1-ostrel-sfw.3");
  EXPECT_EQ(activate(1234, 1, 3).status, 0u);
  EXPECT_TRUE(filter(1234, 1, 3)->active);
  EXPECT_EQ(activate(1234, 1, 3).status, static_cast<uint32_t>(EALREADY));
  // The configuration is valid; the slot being taken is what refuses it.
  EXPECT_EQ(create(1234, 1, 3, config("ostrel-sfw")).status, static_cast<uint32_t>(EEXIST));
  EXPECT_EQ(create(1234, 1, 3, config("")).status, 0u);  // destroy
  EXPECT_NE(filter(1234, 1, 3), nullptr);
  EXPECT_EQ(activate(1234, 1, 3).status, 0u);  // deactivate finishes it
  EXPECT_EQ(filter(1234, 1, 3), nullptr);
  // Once the filter is gone, neither a second destroy nor an activation finds anything.
  EXPECT_EQ(create(1234, 1, 3, config("")).status, static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(activate(1234, 1, 3).status, static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(create(1234, 7, 3, config("a")).status, static_cast<uint32_t>(ENOENT));  // no vNIC 7
  EXPECT_EQ(create(99, 0, 3, config("a")).status, static_cast<uint32_t>(ENOENT));    // no world
}

// The kernel keeps a port's rulesets and sets (a vNIC's filters of one
// agent) in its first filter: a destroyed filter leaves them to the port's
// next one, and with its last filter the port's go.
TEST_F(FilterCallsTest, APortsSetsStayWithItsOtherFilters) {
  for (uint32_t slot : {2u, 4u}) {
    ASSERT_EQ(create(1234, 1, slot, config("si-a")).status, 0u);
    ASSERT_EQ(activate(1234, 1, slot).status, 0u);
  }
  // The rule set is put straight into the host's state, on the filter made first, since that is
  // the one that holds the port's sets.
  for (SimFilter& f : host.state().filters)
    if (f.slot == 2) f.firewall.ruleSets.push_back(SimRuleSet{"rs", "", {}});
  const auto destroy = [&](uint32_t slot) {
    ASSERT_EQ(create(1234, 1, slot, config("")).status, 0u);
    ASSERT_EQ(activate(1234, 1, slot).status, 0u);
  };
  destroy(2);
  ASSERT_NE(filter(1234, 1, 4), nullptr);
  ASSERT_EQ(filter(1234, 1, 4)->firewall.ruleSets.size(), 1u);
  EXPECT_EQ(filter(1234, 1, 4)->firewall.ruleSets[0].name, "rs");
  // A filter made again later joins the port; the port's sets go on to it.
  ASSERT_EQ(create(1234, 1, 2, config("si-a")).status, 0u);
  // Being first goes by age, not slot number: the new slot 2 comes after slot 4 and stays empty
  // until slot 4 is destroyed.
  ASSERT_EQ(activate(1234, 1, 2).status, 0u);
  EXPECT_TRUE(filter(1234, 1, 2)->firewall.ruleSets.empty());
  destroy(4);
  ASSERT_EQ(filter(1234, 1, 2)->firewall.ruleSets.size(), 1u);
  // Its last filter gone, a filter made anew starts a port that holds nothing.
  destroy(2);
  ASSERT_EQ(create(1234, 1, 3, config("si-a")).status, 0u);
  ASSERT_EQ(activate(1234, 1, 3).status, 0u);
  EXPECT_TRUE(filter(1234, 1, 3)->firewall.ruleSets.empty());
}

TEST_F(FilterCallsTest, MalformedConfigurationsAreRefused) {
  // Each block breaks one rule. This one is shorter than the 48-byte head.
  std::vector<uint8_t> shortBlock(40, 0);
  std::vector<uint8_t> lengthMismatch = config("a", 2);
  // Claims two parameters but has room for one: 308 bytes instead of 568.
  lengthMismatch.resize(48 + 260);
  // The length agrees with the count, so it is the 17 itself that is refused.
  std::vector<uint8_t> tooMany = config("a", 17);
  std::vector<uint8_t> badIndex = config("a", 2);
  // The second parameter must carry index 1, its position.
  badIndex[48 + 260] = 5;
  std::vector<uint8_t> noNul = config("a", 1);
  // Fills all 256 text bytes from 48 + 4 on, leaving no terminator.
  std::memset(noNul.data() + 52, 'x', 256);
  std::vector<uint8_t> badPolicy = config("a");
  badPolicy[44] = 2;
  // Forty letters take up the whole agent field, again without a terminator.
  std::vector<uint8_t> longAgent = config(std::string(40, 'a'));
  for (const auto& cfg :
       {shortBlock, lengthMismatch, tooMany, badIndex, noNul, badPolicy, longAgent})
    EXPECT_EQ(create(1234, 0, 9, cfg).status, static_cast<uint32_t>(EINVAL));
  HvCall wrongShape;
  wrongShape.call = 0x43e;
  wrongShape.args = {{HvArg::Value, 1, {}}};
  host.hypervisorCall(wrongShape);
  EXPECT_EQ(wrongShape.status, static_cast<uint32_t>(EINVAL));
  // All the refused blocks aimed at slot 9, so an empty slot shows that none of them left a filter
  // behind.
  EXPECT_EQ(filter(1234, 0, 9), nullptr);
}

TEST_F(FilterCallsTest, InjectedFaultsShapeOneCall) {
  std::string out;
  ASSERT_EQ(host.control({"fault", "--device", "hv", "0x43e", "status", "5"}, out), 0);
  EXPECT_EQ(create(1234, 1, 3, config("a")).status, 5u);
  // Succeeds instead of reporting EEXIST, which proves that the faulted call before it created
  // nothing.
  EXPECT_EQ(create(1234, 1, 3, config("a")).status, 0u);
  ASSERT_EQ(host.control({"fault", "--device", "hv", "0x43d", "errno", "16"}, out), 0);
  HvCall c = activate(1234, 1, 3);
  // A status fault replaces the status alone, while an errno fault sets the status to all ones and
  // puts its number in error.
  EXPECT_EQ(c.status, 0xFFFFFFFFu);
  EXPECT_EQ(c.error, 16);
}

}  // namespace

namespace {

// The host file's "interfaceChecksum" and "kernelVersion" reach the client's
// version checks: a checksum mismatch and a version text it does not know.
TEST(SysInfoSeeding, TheHostFileSetsTheChecksumAndTheVersionText) {
  // Uses no fixture, so the steps that install the host and reset the client are written out and
  // must be undone at the end.
  SimHost host;
  host.load(nlohmann::json::parse(
      R"({"interfaceChecksum": 305419896, "kernelVersion": "build 7 of a kernel"})"));
  Kiq_ResetProcessState();
  Platform::installHost(&host);
  char message[160] = {};
  // 305419896 is 0x12345678, the kernel's side of the message. The mismatch shows in the text,
  // while the call returns 0.
  EXPECT_EQ(Kiq_CheckSyscallInterface(false, message, sizeof message), 0);
  EXPECT_STREQ(message,
               "The system call API checksum does not match (0x12345678 [kernel] != 0x94befc51 "
               "[user]).");

  // This description names no checksum, so only the version text departs from the defaults. The
  // reset that follows keeps the first check from influencing the second.
  host.load(nlohmann::json::parse(R"({"kernelVersion": "build 7 of a kernel"})"));
  Kiq_ResetProcessState();
  char version[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(version, sizeof version, &ours), KIQ_OK);
  // The unknown text is 19 characters and fits the 21 bytes with its terminator. It is passed on
  // as it stands, and the check still succeeds.
  EXPECT_STREQ(version, "build 7 of a kernel");
  Platform::installHost(nullptr);
  Kiq_ResetProcessState();
}

}  // namespace
