// Requests 2, 3, 9 and 10: instances created or replaced and destroyed,
// profiles put on and taken off the filters they name.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "model/SimHost.h"

namespace {

namespace LE = ByteOrder::LE;

// Sends hand-built instance and profile records to the simulated host's device entry and judges it
// both by the error returned and by the state it holds afterwards. The builders place text at
// fixed offsets in zeroed records, and the sender wraps a record in a header and block. An
// instance has to be applied before a profile can name it, which fixes the order of the calls.
const char kHost[] = R"({"agents": ["ostrel-sfw", "si-1"], "vms": [{"name": "vm", "worldId": 7,
  "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 0, "filters": [{"agent": "si-1", "slot": 2}]}]}]})";
// Must match the name the host derives from the description above: world 7, vNIC 0, agent si-1,
// slot 2.
const char kFilter[] = "nic-7-eth0-si-1.2";

// Returns 0 or the host's errno; error is read only when result is negative. The header carries
// the request at 0 and the whole block's size at 8.
int Send(Sim::SimHost& host, uint32_t request, const std::vector<uint8_t>& block) {
  Platform::DeviceCall call;
  call.request = request;
  call.header.assign(20, 0);
  LE::put32(call.header.data(), 0, request);
  LE::put32(call.header.data(), 8, static_cast<uint32_t>(block.size()));
  call.hasBlock = true;
  call.block = block;
  host.deviceRequest("/dev/qrel", call);
  return call.result < 0 ? call.error : 0;
}

// The id fills bytes 0 to 31, the name 32 to 95, and the rest stays zero.
std::vector<uint8_t> Instance(const std::string& id, const std::string& name) {
  std::vector<uint8_t> rec(293, 0);
  LE::putText(rec.data(), 0, 32, id);
  LE::putText(rec.data(), 32, 64, name);
  return rec;
}

std::vector<uint8_t> Profile(const std::string& id, const std::string& instance,
                             const std::string& filter) {
  std::vector<uint8_t> rec(292, 0);
  LE::putText(rec.data(), 0, 32, id);
  LE::putText(rec.data(), 32, 32, instance);
  LE::putText(rec.data(), 64, 100, filter);
  return rec;
}

TEST(ServiceRequests, ApplyCreatesOrReplacesAndDestroyNeedsAKnownInstance) {
  Sim::SimHost host;
  host.load(nlohmann::json::parse(kHost));
  EXPECT_EQ(Send(host, 2, Instance("si-1", "first")), 0);
  EXPECT_EQ(Send(host, 2, Instance("si-1", "second")), 0);
  ASSERT_EQ(host.state().instances.size(), 1u);
  EXPECT_EQ(LE::getText(host.state().instances[0].record.data(), 32, 64), "second");
  // An empty id is refused, so no nameless instance can be stored.
  EXPECT_EQ(Send(host, 2, Instance("", "x")), EINVAL);
  EXPECT_EQ(Send(host, 3, Instance("si-none", "")), ENOENT);
  // The name sent is empty although the stored one is "second": the id alone picks the instance.
  EXPECT_EQ(Send(host, 3, Instance("si-1", "")), 0);
  EXPECT_TRUE(host.state().instances.empty());
}

TEST(ServiceRequests, ProfilesGoOnTheFilterNamed) {
  Sim::SimHost host;
  host.load(nlohmann::json::parse(kHost));
  ASSERT_EQ(Send(host, 2, Instance("si-1", "svc")), 0);
  // Each of these two calls has one unknown name, so ENOENT is shown for the filter and the
  // instance separately.
  EXPECT_EQ(Send(host, 9, Profile("sp-1", "si-1", "nic-none.2")), ENOENT);
  EXPECT_EQ(Send(host, 9, Profile("sp-1", "si-none", kFilter)), ENOENT);
  EXPECT_EQ(Send(host, 9, Profile("sp-1", "si-1", kFilter)), 0);
  // Applying again replaces the filter's profile; the filter holds its id.
  EXPECT_EQ(Send(host, 9, Profile("sp-2", "si-1", kFilter)), 0);
  ASSERT_EQ(host.state().profiles.size(), 1u);
  EXPECT_EQ(host.state().filters[0].serviceProfile, "sp-2");
  // Taking a profile off needs only the filter's name; id and instance stay empty.
  EXPECT_EQ(Send(host, 10, Profile("", "", kFilter)), 0);
  EXPECT_TRUE(host.state().profiles.empty());
  EXPECT_EQ(host.state().filters[0].serviceProfile, "");
  EXPECT_EQ(Send(host, 10, Profile("", "", kFilter)), ENOENT);
}

}  // namespace
