// The configuration-object entry points: loading by type, the response built
// from a context, and the FW_* checks before anything is called.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../support/LogCapture.h"
#include "ConfigFixtures_testutil.h"
#include "api/QrelFWProtoBufEntryPoints.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWProtoBufConfig.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// A spoofguard context with a value in each field the response reports. The host id fills its
// array without a terminator, so code that looks for one would read beyond it.
PBContext_t spoofguardContext() {
  PBContext_t ctx{};
  ctx.cfgType = QREL_CFG_SPOOFGUARD;
  ctx.generationNumber = 1234;
  ctx.status = 21;
  std::strcpy(ctx.id, "sg-7");
  std::memset(ctx.hostId, 'h', sizeof ctx.hostId);  // no NUL: all 64 bytes
  return ctx;
}

TEST(ContextToBinary, ResponseOfTheContext) {
  const PBContext_t ctx = spoofguardContext();
  uint32_t len = 0;
  char buffer[512];
  ASSERT_EQ(ProtoBuf_ContextToBinary(&ctx, buffer, sizeof buffer, &len), FW_STATUS_OK);
  tarn::Response response;
  ASSERT_TRUE(response.ParseFromArray(buffer, static_cast<int>(len)));
  // The command type is text derived from cfgType; the context itself holds no such string.
  EXPECT_EQ(response.commandtype(), "SpoofguardSet");
  EXPECT_EQ(response.responseid(), "sg-7");
  EXPECT_EQ(response.generationnumber(), 1234);
  EXPECT_EQ(response.hostid(), std::string(64, 'h'));
  EXPECT_EQ(response.status(), 21);
  // A status other than zero does not bring a message with it: the field stays absent, not empty.
  EXPECT_FALSE(response.has_statusmessage());

  const uint32_t exact = len;
  // Cleared so that the next check shows the refused call storing the length itself.
  len = 0;
  EXPECT_EQ(ProtoBuf_ContextToBinary(&ctx, buffer, exact - 1, &len), FW_STATUS_BUFFER_TOO_SMALL);
  // A buffer one byte short still reports the full length needed, so a caller can allocate that
  // much and call again. The call after this one does so with exactly that size.
  EXPECT_EQ(len, exact);
  EXPECT_EQ(ProtoBuf_ContextToBinary(&ctx, buffer, exact, &len), FW_STATUS_OK);

  LogCapture log;
  // The two values just outside the loadable range: the unknown type, 0, and the count, one past
  // the last type.
  for (FWCfgType_t type : {QREL_CFG_UNKNOWN, QREL_CFG_TYPE_COUNT}) {
    PBContext_t bad = ctx;
    bad.cfgType = type;
    EXPECT_EQ(ProtoBuf_ContextToBinary(&bad, buffer, sizeof buffer, &len),
              FW_STATUS_INVALID_ARGUMENT);
  }
  EXPECT_TRUE(log.contains("[WARN] Unknown protobuf config type: 0\n"));
}

TEST(LoadConfigFile, FileCheckComesFirst) {
  const std::string dir = makeScratchDirectory("entry");
  writeFile(dir + "/empty", "");
  const std::string sg = fixtureFormPath("spoofguard", "level9");
  struct Case {
    const char* what;
    std::string path;
    FWCfgType_t type;
    FWStatus_t status;
  };
  // The order of the checks shows in the PLAIN rows: an empty file of that type fails as a file,
  // while a readable one gets as far as the type and fails as an argument.
  const Case cases[] = {
      {"missing", dir + "/missing", QREL_CFG_SPOOFGUARD, FW_STATUS_CANNOT_LOAD_FILE},
      {"empty, any type", dir + "/empty", QREL_CFG_PLAIN, FW_STATUS_CANNOT_LOAD_FILE},
      {"a directory", dir, QREL_CFG_SPOOFGUARD, FW_STATUS_CANNOT_LOAD_FILE},
      {"unloadable type", sg, QREL_CFG_PLAIN, FW_STATUS_INVALID_ARGUMENT},
      {"wrong message for the type", fixtureFormPath("containerset", "plain"), QREL_CFG_SPOOFGUARD,
       FW_STATUS_PARSING_ERROR},
      {"spoofguard", sg, QREL_CFG_SPOOFGUARD, FW_STATUS_OK},
  };
  for (const Case& c : cases) {
    // The handle starts as a non-null value, its own address, which is never followed. Finding
    // null after a failure proves that the call cleared it.
    FWPBHandle_t pb = reinterpret_cast<FWPBHandle_t>(&pb);
    EXPECT_EQ(FW_LoadPBConfigFile(c.path.c_str(), c.type, &pb), c.status) << c.what;
    if (c.status != FW_STATUS_OK) {
      EXPECT_EQ(pb, nullptr) << c.what;
      // A failed load leaves no object, so there is nothing to query or free.
      continue;
    }
    PBContext_t ctx{};
    EXPECT_EQ(FW_GetPBContext(pb, &ctx), FW_STATUS_OK);
    // The context tells which kind of object was made, so a load that succeeded with the wrong
    // type is noticed.
    EXPECT_EQ(ctx.cfgType, QREL_CFG_SPOOFGUARD);
    EXPECT_EQ(FW_FreePBConfig(pb), FW_STATUS_OK);
  }
  std::filesystem::remove_all(dir);
}

TEST(PBConfigEntryPoints, ChecksBeforeCalling) {
  const std::string bytes = fixtureMessage("spoofguard");
  FWPBHandle_t sg = nullptr;
  ASSERT_EQ(
      FW_LoadPBConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), QREL_CFG_SPOOFGUARD, &sg),
      FW_STATUS_OK);
  const std::string cs = fixtureMessage("containerset");
  FWPBHandle_t as = nullptr;
  // The container set message is loaded as an address set. The two handles of different kinds are
  // needed for the mismatched updates below.
  ASSERT_EQ(FW_LoadPBConfig(cs.data(), static_cast<uint32_t>(cs.size()), QREL_CFG_ADDRSET, &as),
            FW_STATUS_OK);
  // Stands in for the other side of the library handle and records the opcodes sent, so the test
  // can tell whether a refused call got that far.
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  PBEvalContext_t ctx{};
  ctx.version = 1;
  // Each bad structure is a copy of a good one with a single field changed, so only the check of
  // that field can explain the refusal.
  PBEvalContext_t badVersion = ctx;
  badVersion.version = 2;
  PBEvalContext_t badHost = ctx;
  // A host id without a terminator is refused here, although ProtoBuf_ContextToBinary accepts one
  // in its own context.
  std::memset(badHost.hostId, 'h', sizeof badHost.hostId);
  // The good update: type 1, mask 15 and values 0. Mask 15 sets the four lowest bits, so the 16
  // used below is the first bit outside them, for the mask and for the values alike.
  PBUpdate_t update{{'P', 'B', 'U'}, 1, 15, 0};
  PBUpdate_t badMagic = update;
  badMagic.magic[2] = 'X';
  PBUpdate_t badType = update;
  badType.type = 2;
  PBUpdate_t noMask = update;
  noMask.mask = 0;
  PBUpdate_t bigMask = update;
  bigMask.mask = 16;
  PBUpdate_t bigValues = update;
  bigValues.values = 16;
  pyx_port_t port{};
  FWAddress_t* macs = nullptr;
  FWAddress_t* ips = nullptr;
  uint32_t count = 0;
  PBContext_t context{};
  char buffer[8];
  FWPBHandle_t out = nullptr;
  // The calls are stored as lambdas that capture by reference and run in the loop below, once the
  // log capture exists. Two refusals depend on the object's kind: an address set cannot update a
  // spoofguard configuration, and ending an update is refused for an address set.
  const std::pair<const char*, std::function<FWStatus_t()>> refused[] = {
      {"load: no data", [&] { return FW_LoadPBConfig(nullptr, 1, QREL_CFG_SPOOFGUARD, &out); }},
      {"load: no length", [&] { return FW_LoadPBConfig("x", 0, QREL_CFG_SPOOFGUARD, &out); }},
      {"load: type", [&] { return FW_LoadPBConfig("x", 1, QREL_CFG_PLAIN, &out); }},
      {"load file: no path", [&] { return FW_LoadPBConfigFile(nullptr, 5, &out); }},
      {"eval: no library", [&] { return FW_EvaluatePBConfig(nullptr, sg, &ctx); }},
      {"eval: version 2", [&] { return FW_EvaluatePBConfig(lib, sg, &badVersion); }},
      {"eval: host id", [&] { return FW_EvaluatePBConfig(lib, sg, &badHost); }},
      {"posteval: version 2", [&] { return FW_PostEvaluatePBConfig(lib, sg, &badVersion); }},
      {"modify: magic", [&] { return FW_ModifyPBConfig(sg, &badMagic); }},
      {"modify: type 2", [&] { return FW_ModifyPBConfig(sg, &badType); }},
      {"modify: mask 0", [&] { return FW_ModifyPBConfig(sg, &noMask); }},
      {"modify: mask 16", [&] { return FW_ModifyPBConfig(sg, &bigMask); }},
      {"modify: values 16", [&] { return FW_ModifyPBConfig(sg, &bigValues); }},
      {"begin: address set into spoofguard", [&] { return FW_BeginUpdatePBConfig(sg, as); }},
      {"end: address set", [&] { return FW_EndUpdatePBConfig(as); }},
      {"context: no out", [&] { return FW_GetPBContext(sg, nullptr); }},
      {"binary: size 0", [&] { return FW_PBContextToBinary(&context, buffer, 0, &count); }},
      {"save: no path", [&] { return FW_SavePBConfig(sg, nullptr); }},
      {"save: no stream", [&] { return FW_SavePBConfig2(sg, nullptr); }},
      {"print: no function", [&] { return FW_PrintPBConfig(sg, nullptr, nullptr); }},
      {"dump: no handle", [&] { return FW_DumpPBConfig(nullptr, capturePrinting, nullptr); }},
      {"free: no handle", [&] { return FW_FreePBConfig(nullptr); }},
      {"addresses: no port",
       [&] { return FW_GetPBVnicAddress(sg, nullptr, &macs, &count, &ips, &count); }},
  };
  LogCapture log;
  for (const auto& [what, call] : refused) EXPECT_EQ(call(), FW_STATUS_INVALID_ARGUMENT) << what;
  // None of the refused evaluations sent a request to the peer.
  EXPECT_TRUE(peer.opcodes.empty());
  EXPECT_TRUE(log.contains("[ERROR] bad evaluation context version: 2\n"));
  EXPECT_TRUE(log.contains("[ERROR] bad evaluation host id\n"));
  // The three magic bytes are printed as one number: 'P' is 0x50, 'B' is 0x42 and the wrong 'X' is
  // 0x58.
  EXPECT_TRUE(log.contains("[ERROR] bad update data: 0x504258\n"));
  EXPECT_TRUE(log.contains("[ERROR] bad update type: 2\n"));
  // This line belongs to mask 0, which would select nothing to change.
  EXPECT_TRUE(log.contains("[ERROR] no update data\n"));
  // Mask first, then values: this is the update with mask 16 and values 0.
  EXPECT_TRUE(log.contains("[ERROR] bad update data: [0x00000010, 0x00000000]\n"));

  // Passed on to the object, which answers for itself.
  const std::pair<const char*, std::function<FWStatus_t()>> passed[] = {
      {"modify: type 1, counts 15 and 0", [&] { return FW_ModifyPBConfig(sg, &update); }},
      {"posteval of spoofguard", [&] { return FW_PostEvaluatePBConfig(lib, sg, &ctx); }},
      {"spoofguard into spoofguard", [&] { return FW_BeginUpdatePBConfig(sg, sg); }},
      {"end of spoofguard", [&] { return FW_EndUpdatePBConfig(sg); }},
      {"host-wide eval", [&] { return FW_EvaluatePBConfig(lib, sg, nullptr); }},
      {"addresses of an address set",
       [&] { return FW_GetPBVnicAddress(as, &port, &macs, &count, &ips, &count); }},
  };
  // NOT_SUPPORTED differs from the INVALID_ARGUMENT of the checks, so it proves that these calls
  // got past them. A null evaluation context is among them and is accepted as a host-wide
  // evaluation.
  for (const auto& [what, call] : passed) EXPECT_EQ(call(), FW_STATUS_NOT_SUPPORTED) << what;
  // Freed last, since the lambdas in both tables use the handles. The refused and unsupported
  // calls have left them valid.
  EXPECT_EQ(FW_FreePBConfig(sg), FW_STATUS_OK);
  EXPECT_EQ(FW_FreePBConfig(as), FW_STATUS_OK);
}

}  // namespace
}  // namespace QrelFirewall
