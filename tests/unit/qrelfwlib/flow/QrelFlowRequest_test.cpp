// FW_LoadFlowRequest: each action's fields, its content checks, and the
// vNIC list, which is either whole or absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFlowRecords.h"
#include "support/QrelFWUtilUuid.h"

using Request = tarn::FlowRequest;

namespace {

const char* kVnic1 = "501a2b3c-1111-2222-3333-444455556666.001";
// The same kind of id as spaced bytes with a colon before the index; VnicIdsConvertInOrder expects
// it to read 501a2b3c-1111-2222-3333-444455556677.012.
const char* kVnic2 = "50 1a 2b 3c 11 11 22 22-33 33 44 44 55 55 66 77:012";

// Owns the vNIC array that the loader hands over and releases it with free, so that array has to
// come from malloc's family. Copying a Loaded would free it twice; load fills one through a
// pointer instead.
struct Loaded {
  FWStatus_t status;
  FWFlowRequestParams_t params;
  ~Loaded() { std::free(params.vnics); }
};

void load(const Request& request, Loaded* out) {
  // The partial form serialises a message even when required fields are unset, so incomplete
  // requests can reach the loader.
  const std::string bytes = request.SerializePartialAsString();
  // Zeroed first because Loaded leaves params unset and its destructor frees whatever vnics holds.
  out->params = {};
  out->status = FW_LoadFlowRequest(bytes.data(), static_cast<uint32_t>(bytes.size()), &out->params);
}

Request request(Request::FlowActionType action, std::initializer_list<const char*> vnics) {
  Request r;
  r.set_actiontype(action);
  r.set_maxflows(500);
  for (const char* v : vnics) r.add_vnicuuid(v);
  return r;
}

TEST(FlowRequest, ActionsAndTheirChecks) {
  using Edit = std::function<void(Request*)>;
  struct Case {
    Request base;
    Edit edit;
    FWStatus_t status;
    FWFlowRequestParams_t expected;  // vnics compared separately
  };
  // Calling an empty std::function throws, so cases without an edit still need one that does
  // nothing.
  const Edit none = [](Request*) {};
  // Expected lists action, interval, duration, maxFlows, maxPackets, vnicCount, vnics. Fields that
  // an action doesn't use stay 0 even when the request sets them: the pull has an interval of 3
  // and a vNIC, and both come out as 0, as does the 500 of maxFlows for stop and continue.
  const Case cases[] = {
      {request(Request::PULL_AGGREGATED_FLOWS, {kVnic1}),
       [](Request* r) {
         r->set_maxpackets(9);
         r->set_interval(3);
       },
       0,
       {1, 0, 0, 500, 9, 0, nullptr}},
      {request(Request::START_LIVE_FLOWS, {kVnic1, kVnic2}),
       [](Request* r) {
         r->set_interval(10);
         r->set_duration(30);
       },
       0,
       {2, 10, 30, 500, 0, 2, nullptr}},
      {request(Request::START_LIVE_FLOWS, {kVnic1}),
       [](Request* r) { r->set_interval(10); },
       0,
       {2, 10, 0, 500, 0, 1, nullptr}},
      {request(Request::START_LIVE_FLOWS, {kVnic1}),
       [](Request* r) {
         r->set_interval(10);
         // A duration of 5 is shorter than the interval of 10 and is refused; leaving it out, as
         // in the case before, loads as 0.
         r->set_duration(5);
       },
       4,
       {}},
      {request(Request::START_LIVE_FLOWS, {}), none, 4, {}},
      {request(Request::START_LIVE_FLOWS, {kVnic1, "bad"}), none, 4, {}},
      {request(Request::STOP_LIVE_FLOWS, {}), none, 0, {3, 0, 0, 0, 0, 0, nullptr}},
      {request(Request::STOP_LIVE_FLOWS, {kVnic2}), none, 0, {3, 0, 0, 0, 0, 1, nullptr}},
      {request(Request::STOP_LIVE_FLOWS, {kVnic1, "501a2b3c"}), none, 4, {}},
      {request(Request::CONTINUE_LIVE_FLOWS, {kVnic1}),
       [](Request* r) { r->set_duration(60); },
       0,
       {4, 0, 60, 0, 0, 1, nullptr}},
      {request(Request::CONTINUE_LIVE_FLOWS, {kVnic1}), none, 4, {}},
      {request(Request::CONTINUE_LIVE_FLOWS, {kVnic1}),
       [](Request* r) { r->set_duration(0); },
       4,
       {}},
      {request(Request::CONTINUE_LIVE_FLOWS, {}), [](Request* r) { r->set_duration(60); }, 4, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++n);
    Request r = c.base;
    c.edit(&r);
    Loaded loaded;
    load(r, &loaded);
    ASSERT_EQ(loaded.status, c.status);
    const FWFlowRequestParams_t& p = loaded.params;
    if (c.status != 0) {
      // Nothing half-built is left behind.
      EXPECT_EQ(p.vnics, nullptr);
      EXPECT_EQ(p.vnicCount, 0u);
      continue;
    }
    EXPECT_EQ(p.action, c.expected.action);
    EXPECT_EQ(p.interval, c.expected.interval);
    EXPECT_EQ(p.duration, c.expected.duration);
    EXPECT_EQ(p.maxFlows, c.expected.maxFlows);
    EXPECT_EQ(p.maxPackets, c.expected.maxPackets);
    EXPECT_EQ(p.vnicCount, c.expected.vnicCount);
    // The array is null exactly when the count is 0, so a caller can go by either.
    EXPECT_EQ(p.vnics == nullptr, p.vnicCount == 0);
  }
}

TEST(FlowRequest, VnicIdsConvertInOrder) {
  Loaded loaded;
  load(request(Request::STOP_LIVE_FLOWS, {kVnic1, kVnic2}), &loaded);
  ASSERT_EQ(loaded.status, 0u);
  ASSERT_EQ(loaded.params.vnicCount, 2u);
  char text[64];
  QrelFirewall::vnicid2string(loaded.params.vnics[0].uuid, loaded.params.vnics[0].index, text,
                              sizeof text);
  EXPECT_STREQ(text, kVnic1);
  QrelFirewall::vnicid2string(loaded.params.vnics[1].uuid, loaded.params.vnics[1].index, text,
                              sizeof text);
  EXPECT_STREQ(text, "501a2b3c-1111-2222-3333-444455556677.012");
}

TEST(FlowRequest, RefusedInput) {
  FWFlowRequestParams_t params{};
  const char junk[] = "\xff\xff";
  EXPECT_EQ(FW_LoadFlowRequest(nullptr, 2, &params), 3u);
  EXPECT_EQ(FW_LoadFlowRequest(junk, 0, &params), 3u);
  EXPECT_EQ(FW_LoadFlowRequest(junk, 2, nullptr), 3u);
  EXPECT_EQ(FW_LoadFlowRequest(junk, 2, &params), 16u);
  // This length is one more than an int can hold, the type protobuf's array parser takes, and gets
  // the same 16 as bytes that don't parse.
  EXPECT_EQ(FW_LoadFlowRequest(junk, 0x80000000u, &params), 16u);
  Request noMax;
  noMax.set_actiontype(Request::STOP_LIVE_FLOWS);  // maxFlows is required
  const std::string bytes = noMax.SerializePartialAsString();
  EXPECT_EQ(FW_LoadFlowRequest(bytes.data(), static_cast<uint32_t>(bytes.size()), &params), 16u);
}

}  // namespace
