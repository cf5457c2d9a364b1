#include "flow/QrelIpfixConfig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "IpfixSocketFaults.h"
#include "IpfixTestSupport.h"
#include "flow/QrelIpfixPacket.h"
#include "qrelfw/FWFeatureFlags.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// Starts from 99 so that a lookup that writes nothing cannot pass for a switch that is 0 or 1.
uint32_t exportSwitch() {
  uint32_t value = 99;
  EXPECT_EQ(FW_GetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, &value), 0u);
  return value;
}

// Clears the export switch both before and after a test, because it outlives the config object and
// an enabled configuration would otherwise show up in the next test.
class IpfixApply : public ::testing::Test {
 protected:
  IpfixApply() : config(script.path()) { FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0); }
  ~IpfixApply() override { FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0); }

  // Replaces the whole held message before applying, so nothing from an earlier message is merged
  // in. The held message may differ afterwards, since a refused one is dropped again.
  uint32_t apply(const tarn::IpfixConfiguration& message) {
    config.message() = message;
    return statusOf([&] { config.apply(); });
  }
  // Enabled, domain, timeout and the export switch, as one value to compare.
  std::tuple<bool, uint32_t, uint32_t, uint32_t> applied() {
    return {config.enabled(), config.observationDomainId(), config.activeFlowTimeout(),
            exportSwitch()};
  }
  // Read apart from applied(), because the collectors can change while the applied values stay, as
  // when the port script fails.
  size_t collectorCount() { return config.collectorManager()->collectors().size(); }

  // Must stay declared before config: members are built in this order, and config is constructed
  // from script.path().
  StandInScript script;
  CQrelIpfixConfig config;
};

TEST_F(IpfixApply, EnabledWithoutCollectorsIsRefusedAndChangesNothing) {
  EXPECT_EQ(apply(ipfixConfig(true, 7, {})), FW_STATUS_INVALID_INPUT_BUFFER);
  // These are the values of a config that never applied anything; the timeout starts at 5 minutes,
  // not 0.
  EXPECT_EQ(applied(), std::make_tuple(false, 0u, 5u, 0u));
  EXPECT_TRUE(script.takeCalls().empty());
}

TEST_F(IpfixApply, ActiveFlowTimeoutWithinOneToSixtyMinutesAbsentKeepsThePrevious) {
  struct Step {
    std::optional<int> timeout;
    uint32_t status;
    uint32_t timeoutAfter;
  };
  // The steps share one config, so their order matters. The absent timeout after 60 must leave 60,
  // which tells keeping the previous value apart from falling back to the initial 5. Status 4 is
  // FW_STATUS_INVALID_INPUT_BUFFER.
  const Step steps[] = {{std::nullopt, 0, 5},  {0, 4, 5},   {61, 4, 5}, {60, 0, 60},
                        {std::nullopt, 0, 60}, {-1, 4, 60}, {1, 0, 1}};
  for (const Step& step : steps) {
    // -100 stands for an absent timeout in the trace, as -1 is a real step.
    SCOPED_TRACE(step.timeout.value_or(-100));
    EXPECT_EQ(apply(ipfixConfig(true, 3, {{"127.0.0.1", 4739}}, step.timeout)), step.status);
    EXPECT_EQ(config.activeFlowTimeout(), step.timeoutAfter);
  }
  // A disabled configuration is not checked and keeps the timeout.
  EXPECT_EQ(apply(ipfixConfig(false, 3, {}, 0)), 0u);
  EXPECT_EQ(config.activeFlowTimeout(), 1u);
}

TEST_F(IpfixApply, EnabledOpensTheCollectorPortsOnceEachAndSwitchesExportOn) {
  EXPECT_EQ(apply(ipfixConfig(true, 42,
                              {{"127.0.0.1", 4739}, {"::1", 4740, true}, {"127.0.0.2", 4739}}, 10)),
            0u);
  // Three collectors but two ports: 4739 is used by two addresses and is passed once. The list
  // keeps the order of first appearance and ends in a comma.
  EXPECT_EQ(script.takeCalls(), std::vector<std::string>{"create 4739,4740,"});
  EXPECT_EQ(applied(), std::make_tuple(true, 42u, 10u, 1u));
  EXPECT_EQ(collectorCount(), 3u);
}

TEST_F(IpfixApply, SameCollectorsKeepTheirSocketsAndSequencesWithoutForcedTemplates) {
  LoopbackReceiver receiver;
  auto message = ipfixConfig(true, 1, {{receiver.address(), receiver.port()}});
  ASSERT_EQ(apply(message), 0u);
  CQrelIpfixCollectorManager* manager = config.collectorManager();
  // Kept as a raw pointer to compare identity later: the same address after the second apply means
  // the collector object was not rebuilt.
  const CQrelIpfixCollector* first = manager->collectors().begin()->second.get();

  CQrelIpfixPacket templates;
  templates.writeTemplates(1);
  manager->send(templates.data(), templates.length(), true);  // forced: new collector
  CQrelIpfixPacket data;
  // Flow id 1, type 2, protocol 6 (TCP), family 2 (IPv4), the order kernelFlow also uses in the
  // loopback test.
  KernelFlow flow(1, 2, 6, 2);
  CQrelIpfixRecord record(asRecords(flow.bytes()), kVnicText, 0, 0, false);
  for (int i = 0; i < 3; ++i) data.addRecord(kIpfixTemplateIPv4, record, 1);
  manager->send(data.data(), data.length(), false);
  // One template message and one data message. Taking them here also empties the receiver, so the
  // check at the end sees just what is sent after the second apply.
  EXPECT_EQ(receiver.take().size(), 2u);
  // The sequence counts data records, not messages: the templates add 0 and the single message
  // with three records adds 3.
  EXPECT_EQ(first->sequence(1), 3u);

  ASSERT_EQ(apply(message), 0u);
  ASSERT_EQ(manager->collectors().size(), 1u);
  EXPECT_EQ(manager->collectors().begin()->second.get(), first);
  EXPECT_EQ(first->sequence(1), 3u);
  CQrelIpfixPacket again;
  again.writeTemplates(1);
  manager->send(again.data(), again.length(), true);
  EXPECT_TRUE(receiver.take().empty());  // the 2nd template call is not the 30th
}

TEST_F(IpfixApply, ChangedCollectorsReplaceTheOldOnes) {
  ASSERT_EQ(apply(ipfixConfig(true, 1, {{"127.0.0.1", 4739}, {"127.0.0.1", 4740}})), 0u);
  // 4740 stays, while 4739 moves to another address. A collector is matched by address and port
  // together, so the second entry counts as new although its port was in use before.
  ASSERT_EQ(apply(ipfixConfig(true, 1, {{"127.0.0.1", 4740}, {"::1", 4739, true}})), 0u);
  std::vector<std::pair<uint32_t, std::string>> now;
  for (const auto& [id, c] : config.collectorManager()->collectors())
    now.emplace_back(id, c->address() + "|" + std::to_string(c->port()));
  // The kept collector still has id 2 from the first apply. The new one gets 3; the id 1 of the
  // removed collector is not given out again.
  EXPECT_EQ(
      now, (std::vector<std::pair<uint32_t, std::string>>{{2, "127.0.0.1|4740"}, {3, "::1|4739"}}));
  // The script gets the full port list on every enabled apply, not the difference, and in message
  // order: 4740 comes first the second time, so the list is not sorted.
  EXPECT_EQ(script.takeCalls(),
            (std::vector<std::string>{"create 4739,4740,", "create 4740,4739,"}));
}

TEST_F(IpfixApply, FailingScriptGivesSixAndKeepsTheAppliedState) {
  ASSERT_EQ(apply(ipfixConfig(true, 8, {{"127.0.0.1", 4739}}, 20)), 0u);
  // Drops the call made by the first apply, so that the check below sees the failing one alone.
  script.takeCalls();
  script.exitWith(3);
  EXPECT_EQ(apply(ipfixConfig(true, 9, {{"127.0.0.1", 4739}, {"127.0.0.1", 9995}}, 30)),
            FW_STATUS_INTERNAL_ERROR);
  EXPECT_EQ(script.takeCalls(), std::vector<std::string>{"create 4739,9995,"});
  // Domain 9 and timeout 30 are not taken over: those values are set after the port script has
  // succeeded.
  EXPECT_EQ(applied(), std::make_tuple(true, 8u, 20u, 1u));
  EXPECT_EQ(collectorCount(), 2u);  // the collector update stands
}

TEST_F(IpfixApply, DisabledClosesThePortsAndSwitchesExportOff) {
  ASSERT_EQ(apply(ipfixConfig(true, 8, {{"127.0.0.1", 4739}})), 0u);
  script.takeCalls();
  // Closing does not depend on the collectors in the message, nor on export having been on: the
  // second round is already disabled and still calls destroy.
  for (auto message : {ipfixConfig(false, 9, {{"127.0.0.1", 4739}}), ipfixConfig(false, 9, {})}) {
    EXPECT_EQ(apply(message), 0u);
    EXPECT_EQ(script.takeCalls(), std::vector<std::string>{"destroy"});
    // Disabling leaves the domain at 8 although the message says 9.
    EXPECT_EQ(applied(), std::make_tuple(false, 8u, 5u, 0u));
  }
  // A failing destroy is only logged.
  script.exitWith(1);
  EXPECT_EQ(apply(ipfixConfig(false, 9, {})), 0u);
}

TEST_F(IpfixApply, CollectorThatCannotBeBuiltIsRefusedAndTheOthersStay) {
  ASSERT_EQ(apply(ipfixConfig(true, 8, {{"127.0.0.1", 4739}})), 0u);
  script.takeCalls();
  // The last field of a spec says whether the address is IPv6, so two entries fail on a flag that
  // contradicts the address. Cut to 16 bits, 65536 would become 0 and 70000 would become 4464, so
  // the range has to be checked on the full number.
  for (auto bad : {CollectorSpec{"127.0.0.300", 1}, CollectorSpec{"127.0.0.1", 65536},
                   CollectorSpec{"::1", 1, false}, CollectorSpec{"127.0.0.1", 1, true},
                   CollectorSpec{"127.0.0.1", 0}, CollectorSpec{"127.0.0.1", -1},
                   CollectorSpec{"127.0.0.1", 70000}}) {
    SCOPED_TRACE(bad.address);
    // The bad collector follows a sound one. The count of 1 below shows that the sound 4740 is not
    // added before the list as a whole has been accepted.
    EXPECT_EQ(apply(ipfixConfig(true, 9, {{"127.0.0.1", 4740}, bad})),
              FW_STATUS_INVALID_INPUT_BUFFER);
    EXPECT_EQ(collectorCount(), 1u);
    EXPECT_EQ(applied(), std::make_tuple(true, 8u, 5u, 1u));
  }
  EXPECT_TRUE(script.takeCalls().empty());
}

// A configuration that apply refuses as invalid, however it came in, leaves
// the one in force to be printed and saved; the next start must not load it.
TEST_F(IpfixApply, ARefusedConfigurationLeavesTheOneInForceToPrintAndSave) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/ipfix-refused.XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string incoming = (dir / "incoming.dat").string();
  const std::string saved = (dir / "saved.dat").string();
  const auto inForce = ipfixConfig(true, 8, {{"127.0.0.1", 4739}}, 20);
  const auto printed = [&] {
    std::string text;
    config.print(printInto, &text);
    return text;
  };
  // Compares the file's raw bytes, which works because save writes the serialized message with
  // nothing around it.
  const auto savedBytes = [&] {
    EXPECT_EQ(config.save(saved.c_str()), 0u);
    std::ifstream file(saved, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  ASSERT_EQ(apply(inForce), 0u);
  const std::string printedInForce = printed();

  enum class Way { Message, Bytes, File };
  // The "port -1" row is disabled on purpose: a disabled configuration skips the timeout check,
  // but its collectors are still checked.
  const struct {
    const char* what;
    tarn::IpfixConfiguration refused;
  } configurations[] = {
      {"no collector", ipfixConfig(true, 9, {}, 10)},
      {"timeout 0", ipfixConfig(true, 9, {{"127.0.0.1", 4740}}, 0)},
      {"timeout 61", ipfixConfig(true, 9, {{"127.0.0.1", 4740}}, 61)},
      {"port 0", ipfixConfig(true, 9, {{"127.0.0.1", 0}}, 10)},
      {"port -1", ipfixConfig(false, 9, {{"127.0.0.1", -1}})},
      {"port 70000", ipfixConfig(true, 9, {{"127.0.0.1", 70000}}, 10)},
      {"address", ipfixConfig(true, 9, {{"127.0.0.300", 4740}}, 10)},
  };
  // All 21 combinations run on one config without a fresh apply between them, so a refused message
  // that survived would also spoil the rounds after it.
  for (Way way : {Way::Message, Way::Bytes, Way::File}) {
    for (const auto& c : configurations) {
      SCOPED_TRACE(std::string(c.what) + " way " + std::to_string(static_cast<int>(way)));
      const std::string bytes = c.refused.SerializeAsString();
      if (way == Way::Message) config.message() = c.refused;
      if (way == Way::Bytes) {
        // Parsing succeeds here, since the bytes are well formed; the values are judged by apply.
        ASSERT_EQ(
            statusOf([&] { config.parse(bytes.data(), static_cast<uint32_t>(bytes.size())); }), 0u);
      }
      if (way == Way::File) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before load opens it.
        std::ofstream(incoming, std::ios::binary) << bytes;
        ASSERT_EQ(statusOf([&] { config.load(incoming.c_str()); }), 0u);
      }
      EXPECT_EQ(statusOf([&] { config.apply(); }), FW_STATUS_INVALID_INPUT_BUFFER);
      EXPECT_EQ(printed(), printedInForce);
      EXPECT_EQ(savedBytes(), inForce.SerializeAsString());
      EXPECT_EQ(applied(), std::make_tuple(true, 8u, 20u, 1u));
    }
  }
  // A configuration that could not be deployed for a cause outside it (the
  // port script) stays, so that applying it again can succeed.
  script.exitWith(3);
  const auto retried = ipfixConfig(true, 9, {{"127.0.0.1", 4740}}, 10);
  EXPECT_EQ(apply(retried), FW_STATUS_INTERNAL_ERROR);
  // Saving writes the held message, which at this point is not the applied configuration: domain 9
  // is held while 8 is still in force.
  EXPECT_EQ(savedBytes(), retried.SerializeAsString());
  script.exitWith(0);
  // Applies without setting the message again, so success depends on the failed apply having kept
  // it.
  EXPECT_EQ(statusOf([&] { config.apply(); }), 0u);
  EXPECT_EQ(applied(), std::make_tuple(true, 9u, 10u, 1u));
  std::filesystem::remove_all(dir);
}

// Only what the configuration itself gets wrong is refused as invalid (4)
// and dropped, also while the host is short of resources; a collector the
// host cannot give a socket fails outside the configuration (6): the
// collectors and the applied state stay, the message is kept, and the next
// apply deploys it.
TEST_F(IpfixApply, ACollectorWithoutASocketFailsOutsideTheConfigurationAndCanBeRetried) {
  char pattern[] = "/tmp/ipfix-nosocket.XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string incoming = (dir / "incoming.dat").string();
  const auto inForce = ipfixConfig(true, 8, {{"127.0.0.1", 4739}}, 20);
  // Ports in the order of the manager's collector map, which is what the expected lists rely on.
  const auto ports = [&] {
    std::vector<uint32_t> out;
    for (const auto& [id, collector] : config.collectorManager()->collectors())
      out.push_back(collector->port());
    return out;
  };
  // The socket call to fail and the errno it fails with.
  struct Fault {
    SocketCall call;
    int error;
  };
  const Fault noDescriptor{SocketCall::Open, EMFILE}, noBuffer{SocketCall::Open, ENOBUFS},
      noSendBuffer{SocketCall::SetOption, ENOMEM};
  // portsOnRetry is empty in the rows with status 4, because the loop leaves those before the
  // retry. Rows that put a bad entry behind a sound collector must give 4 although the sound one
  // would find no socket: the content of the message is judged first.
  const struct {
    const char* what;
    tarn::IpfixConfiguration message;
    Fault fault;
    uint32_t status;
    std::vector<uint32_t> portsOnRetry;
  } rows[] = {
      {"no descriptor", ipfixConfig(true, 9, {{"127.0.0.1", 4740}}, 10), noDescriptor, 6, {4740}},
      {"no buffer space, a kept and a new v6 collector",
       ipfixConfig(true, 9, {{"127.0.0.1", 4739}, {"::1", 4741, true}}, 10),
       noBuffer,
       6,
       {4739, 4741}},
      {"send buffer refused, disabled",
       ipfixConfig(false, 9, {{"127.0.0.1", 4740}}),
       noSendBuffer,
       6,
       {4740}},
      {"an address after a sound collector",
       ipfixConfig(true, 9, {{"127.0.0.1", 4740}, {"127.0.0.300", 4741}}, 10),
       noDescriptor,
       4,
       {}},
      {"port 0 after a sound collector",
       ipfixConfig(true, 9, {{"127.0.0.1", 4740}, {"127.0.0.1", 0}}, 10),
       noDescriptor,
       4,
       {}},
      {"port 70000", ipfixConfig(false, 9, {{"127.0.0.1", 70000}}), noSendBuffer, 4, {}},
      {"no collector", ipfixConfig(true, 9, {}, 10), noDescriptor, 4, {}},
      {"timeout 61", ipfixConfig(true, 9, {{"127.0.0.1", 4740}}, 61), noDescriptor, 4, {}},
  };
  // Each kind of failure comes in each way: set directly, as bytes, from a file.
  enum class Way { Message, Bytes, File };
  int turn = 0;
  for (const auto& row : rows) {
    // The eight rows get the ways 0, 1, 2, 0, 1, 2, 0, 1. The three rows with status 6 come first
    // and the five with status 4 after them, so both kinds meet every way.
    const Way way = static_cast<Way>(turn++ % 3);
    SCOPED_TRACE(std::string(row.what) + " way " + std::to_string(static_cast<int>(way)));
    // Puts the known state back, since the retry at the end of a row may have left another
    // configuration applied.
    ASSERT_EQ(apply(inForce), 0u);
    script.takeCalls();
    const std::string bytes = row.message.SerializeAsString();
    if (way == Way::Message) config.message() = row.message;
    if (way == Way::Bytes) {
      ASSERT_EQ(statusOf([&] { config.parse(bytes.data(), static_cast<uint32_t>(bytes.size())); }),
                0u);
    }
    if (way == Way::File) {
      std::ofstream(incoming, std::ios::binary) << bytes;
      ASSERT_EQ(statusOf([&] { config.load(incoming.c_str()); }), 0u);
    }
    uint32_t status;
    {
      // The inner scope ends the fault right after this apply; the retry below needs working
      // sockets.
      SocketFault fault(row.fault.call, row.fault.error);
      status = statusOf([&] { config.apply(); });
    }
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(applied(), std::make_tuple(true, 8u, 20u, 1u));
    EXPECT_EQ(ports(), std::vector<uint32_t>{4739});
    // The collectors are built before the port script runs, so a socket failure leaves the ports
    // untouched.
    EXPECT_TRUE(script.takeCalls().empty());
    // Kept for a retry (6), or dropped for the one in force (4).
    const bool kept = row.status == FW_STATUS_INTERNAL_ERROR;
    EXPECT_EQ(config.message().SerializeAsString(), kept ? bytes : inForce.SerializeAsString());
    if (!kept) continue;
    EXPECT_EQ(statusOf([&] { config.apply(); }), 0u);
    // One of the retried rows is disabled and still has to end up with collector 4740: collectors
    // are built for a disabled configuration too.
    EXPECT_EQ(config.enabled(), row.message.ipfixenable());
    EXPECT_EQ(ports(), row.portsOnRetry);
  }
  std::filesystem::remove_all(dir);
}

TEST(IpfixConfigText, PrintsEveryCollector) {
  // The script path need not exist, because printing never runs it.
  CQrelIpfixConfig config("/nonexistent");
  // The mask clears the top bit, giving 4000000000 - 2147483648 = 1852516352, which fits a signed
  // 32-bit integer.
  config.message() = ipfixConfig(true, 4000000000u & 0x7fffffff,
                                 {{"192.0.2.9", 4739}, {"2001:db8::9", 9995, true}}, 15);
  std::string text;
  // Nothing has been applied, yet the text says enabled: print shows the held message, not the
  // applied state.
  EXPECT_EQ(config.print(printInto, &text), 0u);
  EXPECT_EQ(text,
            "  ipfix enabled : 1\n"
            "  observation domain id : 1852516352\n"
            "  active flow timeout : 15\n"
            "  collector count : 2\n"
            "    collector-0\n"
            "    ipaddress|port : 192.0.2.9|4739\n"
            "    isv6: 0\n"
            "    collector-1\n"
            "    ipaddress|port : 2001:db8::9|9995\n"
            "    isv6: 1\n");
  // No timeout is set here; it prints as 0, not as the 5 that a new config applies.
  config.message() = ipfixConfig(false, 0, {});
  text.clear();
  config.print(printInto, &text);
  EXPECT_EQ(text,
            "  ipfix enabled : 0\n  observation domain id : 0\n  active flow timeout : 0\n"
            "  collector count : 0\n");
}

TEST(IpfixConfigFile, LoadsWithoutApplyingAndRefusesMissingOrCorruptFiles) {
  auto dir = std::filesystem::temp_directory_path() / "ipfix-config-test";
  std::filesystem::create_directories(dir);
  StandInScript script;
  CQrelIpfixConfig config(script.path());
  // This test does not use the fixture, so it resets the switch itself.
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);

  std::string good = (dir / "good.dat").string();
  config.message() = ipfixConfig(true, 5, {{"127.0.0.1", 4739}}, 2);
  ASSERT_EQ(config.save(good.c_str()), 0u);
  // Empties the held message so that the comparison below can be met by load alone.
  config.message().Clear();
  EXPECT_EQ(statusOf([&] { config.load(good.c_str()); }), 0u);
  EXPECT_EQ(config.message().SerializeAsString(),
            ipfixConfig(true, 5, {{"127.0.0.1", 4739}}, 2).SerializeAsString());
  EXPECT_FALSE(config.enabled());
  EXPECT_EQ(exportSwitch(), 0u);
  EXPECT_TRUE(script.takeCalls().empty());

  // Every byte has its top bit set, so as a protobuf varint the number never ends and parsing
  // fails.
  std::ofstream(dir / "corrupt.dat") << "\xff\xff\xff";
  std::ofstream(dir / "empty.dat");
  for (auto [name, status] : {std::pair{"missing.dat", FW_STATUS_CANNOT_LOAD_FILE},
                              std::pair{"corrupt.dat", FW_STATUS_INVALID_INPUT_BUFFER},
                              std::pair{"empty.dat", FW_STATUS_INVALID_INPUT_BUFFER}}) {
    std::string path = (dir / name).string();
    EXPECT_EQ(statusOf([&] { config.load(path.c_str()); }), status) << name;
  }
  // 0x08 announces a varint for field 1, but no value follows: a message cut short.
  EXPECT_EQ(statusOf([&] { config.parse("\x08", 1); }), FW_STATUS_INVALID_INPUT_BUFFER);
  EXPECT_EQ(config.message().observationdomainid(), 5);  // refused input replaces nothing
  EXPECT_EQ(config.save((dir / "no/such/dir/x.dat").c_str()), FW_STATUS_UNKNOWN_ERROR);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace QrelFirewall
