/*
 * Tests the controller that joins configuration, flow records and sending, first as a local object
 * and then through the IpfixController_ functions, which work on one shared instance and return
 * status codes. Configurations reach it as bytes, as a file or by setting the message. The entry
 * point LoadConfig also applies what it loads, whereas LoadConfigFile needs a separate
 * ApplyConfig. The shared instance keeps its state from test to test, so the tests that use it put
 * disabled configurations in force and load their own starting point.
 */
#include "flow/QrelIpfixController.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "IpfixSocketFaults.h"
#include "IpfixTestSupport.h"
#include "flow/FlowBatchHandOff.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWIpfix.h"

namespace QrelFirewall {
namespace {

using namespace testing;

TEST(IpfixController, ModuleExistsWhileTheAppliedConfigurationIsEnabled) {
  StandInScript script;
  LoopbackReceiver receiver;
  CQrelIpfixController controller(script.path());
  ASSERT_NE(controller.module(), nullptr);  // from the start, whatever the configuration

  auto disabled = ipfixConfig(false, 1, {}).SerializeAsString();
  controller.loadConfig(disabled.data(), static_cast<uint32_t>(disabled.size()));
  controller.applyConfig();
  EXPECT_EQ(controller.module(), nullptr);
  KernelFlow flow(1, 2, 6, F::kFamilyIPv4);
  // There is no module at this point, so the call must cope with that. The record must not be
  // queued either: the datagram count below would notice it.
  controller.addRecords(asRecords(flow.bytes()), 1, kVnicText);  // ignored while disabled
  controller.sendRecords();

  auto enabled = ipfixConfig(true, 9, {{receiver.address(), receiver.port()}}, 1);
  controller.config()->message() = enabled;
  controller.applyConfig();
  ASSERT_NE(controller.module(), nullptr);
  controller.addRecords(asRecords(flow.bytes()), 1, kVnicText);
  // Waiting records do not go out on the first call; six calls are enough to bring out the
  // templates and the record.
  for (int i = 0; i < 6; ++i) controller.sendRecords();
  auto datagrams = receiver.take();
  // Had the record added while disabled been kept, the data message would hold two records instead
  // of one.
  ASSERT_EQ(datagrams.size(), 2u);  // templates, then the one record
  EXPECT_EQ(decodeWire(datagrams[1]).domain, 9u);
  EXPECT_EQ(decodeWire(datagrams[1]).records.size(), 1u);
  // Applying the enabled configuration switched export on, and the switch outlives this
  // controller.
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);
}

// Before any configuration is loaded there is nothing to save: 5, and no
// file is made.
TEST(IpfixController, NothingHeldIsNotSaved) {
  StandInScript script;
  CQrelIpfixController controller(script.path());
  char pattern[] = "/tmp/ipfix-unsaved.XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string path = (dir / "ipfix.dat").string();
  EXPECT_EQ(controller.saveConfigFile(path.c_str()), FW_STATUS_UNKNOWN_ERROR);
  // An open for writing would already have created the file, so the refusal has to come before
  // that.
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);
}

TEST(IpfixController, TheSingletonTakesTheFlowTablesBatches) {
  // The instance has to exist first; its hand-off function is what the next line looks for.
  CQrelIpfixController::getInstance();
  EXPECT_EQ(flowBatchHandOff(), &ExportFlowBatch);
}

TEST(IpfixEntryPoints, MissingArgumentsGiveThree) {
  // Serves as a pointer that is not null, so that each call below has a single thing wrong with
  // it.
  int context = 0;
  EXPECT_EQ(IpfixController_LoadConfigFile(nullptr), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IpfixController_LoadConfig(nullptr, 4), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IpfixController_LoadConfig(&context, 0), FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IpfixController_PrintConfig(nullptr, &context), FW_STATUS_INVALID_ARGUMENT);
  // A null record pointer is refused because the count is 2; with a count of 0 it is accepted, as
  // the next test shows.
  EXPECT_EQ(IpfixController_AddRecords(nullptr, 2, kVnicText), FW_STATUS_INVALID_ARGUMENT);
}

TEST(IpfixEntryPoints, LibraryErrorsBecomeTheirStatus) {
  EXPECT_EQ(IpfixController_LoadConfigFile("/nonexistent/ipfix.dat"), FW_STATUS_CANNOT_LOAD_FILE);
  EXPECT_EQ(IpfixController_LoadConfig("\xff\xff", 2), FW_STATUS_INVALID_INPUT_BUFFER);
  EXPECT_EQ(IpfixController_SaveConfigFile("/nonexistent/dir/ipfix.dat"), FW_STATUS_UNKNOWN_ERROR);
  // The singleton starts disabled: records and sends are accepted and dropped.
  EXPECT_EQ(IpfixController_AddRecords(nullptr, 0, kVnicText), FW_STATUS_OK);
  EXPECT_EQ(IpfixController_SendRecords(), FW_STATUS_OK);
  std::string text;
  EXPECT_EQ(IpfixController_PrintConfig(printInto, &text), FW_STATUS_OK);
  // rfind with position 0 tests whether the text starts with this line. It holds in any order of
  // the tests here, because those that use the shared instance leave a disabled configuration
  // held.
  EXPECT_EQ(text.rfind("  ipfix enabled : 0\n", 0), 0u);
}

// Through the entry points: neither the data that LoadConfig refuses nor a
// file whose apply is refused becomes what printing shows and saving writes.
TEST(IpfixEntryPoints, ARefusedConfigurationIsNeitherPrintedNorSaved) {
  char pattern[] = "/tmp/ipfix-entry.XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string saved = (dir / "saved.dat").string();
  const std::string incoming = (dir / "incoming.dat").string();
  // Captures nothing: the entry points reach the shared instance by themselves.
  const auto printed = [] {
    std::string text;
    EXPECT_EQ(IpfixController_PrintConfig(printInto, &text), FW_STATUS_OK);
    return text;
  };
  const auto savedBytes = [&] {
    EXPECT_EQ(IpfixController_SaveConfigFile(saved.c_str()), FW_STATUS_OK);
    std::ifstream file(saved, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  // Disabled, so that the singleton's port script is only asked to close.
  const std::string inForce = ipfixConfig(false, 77, {{"127.0.0.1", 4739}}).SerializeAsString();
  // This call loads and applies, so domain 77 is in force without a call to ApplyConfig.
  ASSERT_EQ(IpfixController_LoadConfig(inForce.data(), static_cast<uint32_t>(inForce.size())),
            FW_STATUS_OK);
  const std::string before = printed();
  // Makes sure the text to compare with really shows the configuration in force; otherwise two
  // equal but wrong texts would pass below.
  ASSERT_NE(before.find("observation domain id : 77"), std::string::npos);

  // The first is refused for its timeout of 0, the second for its port 0. Both are well formed, so
  // it is the apply step that refuses them.
  for (const auto& refused : {ipfixConfig(true, 9, {{"127.0.0.1", 4740}}, 0),
                              ipfixConfig(true, 9, {{"127.0.0.1", 0}}, 10)}) {
    const std::string bytes = refused.SerializeAsString();
    // For data, the refusal of the apply comes back from the load call itself.
    EXPECT_EQ(IpfixController_LoadConfig(bytes.data(), static_cast<uint32_t>(bytes.size())),
              FW_STATUS_INVALID_INPUT_BUFFER);
    EXPECT_EQ(printed(), before);
    EXPECT_EQ(savedBytes(), inForce);

    std::ofstream(incoming, std::ios::binary) << bytes;
    // For a file, loading succeeds and the refused message is held for a moment, until ApplyConfig
    // rejects it and puts the earlier one back.
    ASSERT_EQ(IpfixController_LoadConfigFile(incoming.c_str()), FW_STATUS_OK);
    EXPECT_EQ(IpfixController_ApplyConfig(), FW_STATUS_INVALID_INPUT_BUFFER);
    EXPECT_EQ(printed(), before);
    EXPECT_EQ(savedBytes(), inForce);
  }
  std::filesystem::remove_all(dir);
}

// Through the entry points: a configuration whose collector the host cannot
// give a socket is held, and the next apply deploys it, whether it came as
// data or from a file.
TEST(IpfixEntryPoints, AConfigurationThatFoundNoSocketIsKeptForTheNextApply) {
  char pattern[] = "/tmp/ipfix-entry.XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string incoming = (dir / "incoming.dat").string();
  // Reads the collectors in use, which can differ from the held message that printing shows.
  const auto ports = [] {
    std::vector<uint32_t> out;
    for (const auto& [id, collector] :
         CQrelIpfixController::getInstance()->getCollectorManager()->collectors())
      out.push_back(collector->port());
    return out;
  };
  const auto printed = [] {
    std::string text;
    EXPECT_EQ(IpfixController_PrintConfig(printInto, &text), FW_STATUS_OK);
    return text;
  };
  // Disabled, so that the singleton's port script is only asked to close.
  const std::string inForce = ipfixConfig(false, 77, {{"127.0.0.1", 4739}}).SerializeAsString();
  // The domain (78 against 77) identifies the held message, the port (4740 against 4739) the
  // collectors in use.
  const std::string wanted = ipfixConfig(false, 78, {{"127.0.0.1", 4740}}).SerializeAsString();
  const auto length = [](const std::string& bytes) { return static_cast<uint32_t>(bytes.size()); };

  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file, then apply" : "data");
    // Needed in both rounds: the first one ends with 4740 in use.
    ASSERT_EQ(IpfixController_LoadConfig(inForce.data(), length(inForce)), FW_STATUS_OK);
    ASSERT_EQ(ports(), std::vector<uint32_t>{4739});
    if (fromFile) {
      std::ofstream(incoming, std::ios::binary) << wanted;
      ASSERT_EQ(IpfixController_LoadConfigFile(incoming.c_str()), FW_STATUS_OK);
    }
    FWStatus_t status;
    {
      // Covers just the call that builds the collectors. The file was loaded before, and the later
      // ApplyConfig has to find sockets working again.
      SocketFault fault(SocketCall::Open, EMFILE);
      status = fromFile ? IpfixController_ApplyConfig()
                        : IpfixController_LoadConfig(wanted.data(), length(wanted));
    }
    EXPECT_EQ(status, FW_STATUS_INTERNAL_ERROR);
    // After the failure the two views part: the old collector is still in use while the new
    // message is already held.
    EXPECT_EQ(ports(), std::vector<uint32_t>{4739});
    EXPECT_NE(printed().find("observation domain id : 78"), std::string::npos);
    // Nothing is loaded again before this call, so it can only deploy the message that was kept.
    EXPECT_EQ(IpfixController_ApplyConfig(), FW_STATUS_OK);
    EXPECT_EQ(ports(), std::vector<uint32_t>{4740});
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace QrelFirewall
