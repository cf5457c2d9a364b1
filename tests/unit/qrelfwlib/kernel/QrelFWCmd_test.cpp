// The command base: framing into a message, the "bad state" retry, reply
// handling, ports; the command list and the configuration command.
#include "kernel/QrelFWCmd.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/LogCapture.h"
#include "KernelTest.h"
#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "kernel/QrelFWIOChannelGeneric.h"
#include "kernel/QrelFWLibHandle.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// A generic channel that answers each request with the next status of a
// script (0 once the script is used up) and keeps a copy of every message.
struct Script {
  // Answers in the order they are given out. Each request that reaches the status step uses up
  // one, so a retry takes the next.
  std::vector<uint32_t> statuses;
  size_t next = 0;
  // Copies of the requests as sent, one for each attempt, so the size of this vector counts the
  // sends.
  std::vector<std::vector<uint8_t>> messages;
  std::vector<uint32_t> params;
  // When nonzero, the channel itself fails with this status and gives no answer. The message is
  // recorded all the same.
  FWStatus_t channelFailure = 0;
};

// The channel is the Script passed as argument, so each request callback gets the fixture's own
// object back.
FWStatus_t scriptInit(void* arg, void** channel) {
  *channel = arg;
  return 0;
}
// Nothing to free: the Script belongs to the fixture.
FWStatus_t scriptExit(void*) {
  return 0;
}
FWStatus_t scriptRequest(void* channel, void* message, uint32_t length, uint32_t param) {
  Script* s = static_cast<Script*>(channel);
  const uint8_t* m = static_cast<const uint8_t*>(message);
  // The copy has to be taken first, because the answer is written into the same buffer below.
  s->messages.emplace_back(m, m + length);
  s->params.push_back(param);
  if (s->channelFailure) return s->channelFailure;
  uint32_t status = s->next < s->statuses.size() ? s->statuses[s->next++] : 0;
  // Offset 28 is the status in the command header, 20 + 8, and offset 32 the first body word. A
  // scripted command therefore needs a body of at least 4 bytes, or the next write would pass its
  // end.
  ByteOrder::LE::put32(message, 28, status);
  ByteOrder::LE::put32(message, 32, 0xC0FFEE);  // the kernel's answer over the body
  return 0;
}
const FWGenericIOOps_t kScriptOps{scriptInit, scriptExit, scriptRequest, nullptr};

// Total seconds the retry code asked to wait. It is a global because the hook is a plain function
// that cannot carry a pointer to the fixture.
unsigned g_pauses = 0;
void countPause(unsigned seconds) {
  g_pauses += seconds;
}

class CmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pauses = 0;
    // Replaces the real wait with the counter, so the retry tests do not sleep.
    CQrelFWCmd::setRetryPause(countPause);
    lib->setIOChannel(new CQrelFWIOChannelGeneric(&kScriptOps, &script, nullptr));
  }
  // The hook is shared by all commands and outlives the fixture, so it must be taken out again or
  // later tests would keep counting.
  void TearDown() override { CQrelFWCmd::setRetryPause(nullptr); }

  // Must be declared before lib. Members are destroyed in reverse order, so the handle and its
  // channel go first while the Script they point to still exists.
  Script script;
  std::unique_ptr<fwlibhandle_> lib{fwlibhandle_::newHandle()};
};

// Follows one command through eval: a 20-byte message header, a 12-byte command header and the
// body go out, the answer comes back in the same layout, and the caller receives just the body.
TEST_F(CmdTest, FramesOneCommandAfterTheMessageHeader) {
  TestCmd cmd(nullptr, 2, 8, 0x77);
  // The last argument is the byte the body is filled with, found again at offset 32 of the
  // message.
  EXPECT_EQ(cmd.getType(), 20u);
  void* reply = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(cmd.eval(lib.get(), &reply, &size, 5), FW_STATUS_OK);
  ASSERT_EQ(script.messages.size(), 1u);
  const std::vector<uint8_t>& m = script.messages[0];
  // 20 + 12 + 8 = 40 bytes. The two lengths inside differ: the message header says 20, which is 12
  // + 8, and the command header says 8.
  ASSERT_EQ(m.size(), 20u + 12u + 8u);
  EXPECT_EQ(ByteOrder::LE::get32(m.data(), 4), 20u)
      << "message body length covers the command header";
  EXPECT_EQ(ByteOrder::LE::get16(m.data(), 16), 1u);
  EXPECT_EQ(ByteOrder::LE::get32(m.data(), 20), 8u) << "command body length";
  EXPECT_EQ(ByteOrder::LE::get16(m.data(), 24), 2u) << "opcode";
  EXPECT_EQ(ByteOrder::LE::get32(m.data(), 28), 0u) << "status in a request";
  EXPECT_EQ(m[32], 0x77);
  // The last argument of eval reaches the channel unchanged.
  EXPECT_EQ(script.params[0], 5u);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(cmd.parsed, 1);
  EXPECT_EQ(cmd.firstWord, 0xC0FFEEu) << "parseReply sees the kernel's answer";
  // The reply points at the body, behind both headers. The recorded message still shows 0x77 at
  // that place because it was copied before the answer was written.
  EXPECT_EQ(ByteOrder::LE::get32(reply, 0), 0xC0FFEEu);
  // After a successful eval the reply is the caller's until it is handed back here.
  EXPECT_TRUE(cmd.releaseReply(lib.get(), reply));
}

// Status 26 is the one that leads to another attempt, up to three in all. Any other failure ends
// the command at once, whether it comes first, like 19, or after a retry, like 28.
TEST_F(CmdTest, BadStateIsSentAgainAfterAPause) {
  struct Case {
    std::vector<uint32_t> statuses;
    FWStatus_t result;
    size_t sends;
    // In seconds. Three bad answers give three pauses, so there is also one after the last
    // attempt, although nothing is sent after it.
    unsigned pauses;
  };
  const Case cases[] = {
      {{26, 0}, FW_STATUS_OK, 2, 1},
      {{26, 26, 26}, FW_STATUS_BAD_STATE, 3, 3},
      {{26, 26, 26, 0}, FW_STATUS_BAD_STATE, 3, 3},
      {{19}, FW_STATUS_IOCTL_FAILED, 1, 0},
      {{26, 28}, FW_STATUS_NO_RULESET, 2, 1},
  };
  for (const Case& c : cases) {
    // Assigns into the existing object. The channel holds its address, so a new Script elsewhere
    // would not be seen.
    script = Script{};
    script.statuses = c.statuses;
    g_pauses = 0;
    TestCmd cmd(nullptr, 1, 4);
    void* reply = nullptr;
    uint32_t size = 0;
    LogCapture log;
    FWStatus_t status = cmd.eval(lib.get(), &reply, &size, 0);
    EXPECT_EQ(status, c.result);
    EXPECT_EQ(script.messages.size(), c.sends);
    EXPECT_EQ(g_pauses, c.pauses);
    if (status == FW_STATUS_OK) {
      // The reply is parsed once even after a retry; the failed attempts do not reach parseReply.
      EXPECT_EQ(cmd.parsed, 1);
      EXPECT_TRUE(cmd.releaseReply(lib.get(), reply));
    } else {
      // On failure there is no reply to release.
      EXPECT_EQ(reply, nullptr);
      EXPECT_EQ(cmd.parsed, 0);
      EXPECT_TRUE(log.contains("[WARN] failed to execute command GetRuleSetCount: "));
    }
  }
}

TEST_F(CmdTest, ChannelFailuresAndExceptionsBecomeStatuses) {
  script.channelFailure = FW_STATUS_BAD_MESSAGE;
  TestCmd cmd(nullptr, 1, 4);
  void* reply = nullptr;
  uint32_t size = 0;
  LogCapture log;
  // The caller sees one general status for any channel trouble here. The channel's own reason, bad
  // message, appears only in the log.
  EXPECT_EQ(cmd.eval(lib.get(), &reply, &size, 0), FW_STATUS_IOCTL_FAILED);
  EXPECT_TRUE(log.contains("[WARN] failed to write message to generic io: bad message"));

  // Throws while reading a reply that arrived with status 0. eval must turn the exception into a
  // status and leave no half-finished result with the caller, so reply and size are empty
  // afterwards.
  struct Throwing : TestCmd {
    Throwing() : TestCmd(nullptr, 9, 4) {}
    void parseReply(void*, uint32_t) override { throw CInvalidInputDataException("garbled"); }
  } throwing;
  script.channelFailure = 0;
  EXPECT_EQ(throwing.eval(lib.get(), &reply, &size, 0), FW_STATUS_INVALID_INPUT_BUFFER);
  EXPECT_EQ(reply, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(CmdTest, ABodyTooLargeForTheHeadersIsRefusedBeforeAnyAllocation) {
  // Each size makes a 32-bit sum wrap. 0xFFFFFFF4 + 12 is 0 once the command header is added, and
  // 0xFFFFFFE0 + 32 is 0 with both headers. An unchecked sum would give a tiny buffer for a huge
  // body.
  for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF4u, 0xFFFFFFE0u}) {
    TestCmd cmd(nullptr, 1, size);
    void* reply = nullptr;
    uint32_t replySize = 0;
    EXPECT_EQ(cmd.eval(lib.get(), &reply, &replySize, 0), FW_STATUS_OUT_OF_MEMORY) << size;
  }
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(CmdTest, ABodyThatDoesNotFitItsSizeGivesStatusNine) {
  struct Short : TestCmd {
    Short() : TestCmd(nullptr, 1, 4) {}
    // Stands for a body writer that runs out of room. The message is then incomplete, so the
    // channel must not see it.
    bool writeBody(void*, uint32_t, uint32_t*, uint32_t) const override { return false; }
  } cmd;
  void* reply = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(cmd.eval(lib.get(), &reply, &size, 0), FW_STATUS_BUFFER_TOO_SMALL);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(CmdTest, AHandleWithoutChannelOrNoHandleAtAll) {
  // A new handle has no channel until setIOChannel is called. That is reported differently from a
  // null handle.
  std::unique_ptr<fwlibhandle_> bare(fwlibhandle_::newHandle());
  TestCmd cmd(nullptr, 1, 4);
  void* reply = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(cmd.eval(bare.get(), &reply, &size, 0), FW_STATUS_LIB_NOT_INITIALIZED);
  EXPECT_EQ(cmd.eval(nullptr, &reply, &size, 0), FW_STATUS_INVALID_LIB_HANDLE);
}

// The second argument of setPort is the force flag. Without it a port fills a gap but does not
// replace one given at construction.
TEST(CmdPort, ConstructionPortIsKeptUnlessForced) {
  pyx_port_t first = vnicPort(1), second = vnicPort(2);
  TestCmd typed(&first, 1, 4);
  // Keeping the old port is not an error, so the call still returns true.
  EXPECT_TRUE(typed.setPort(&second, false));
  EXPECT_EQ(typed.getPort().index(), 1u);
  EXPECT_TRUE(typed.setPort(nullptr, true));
  EXPECT_EQ(typed.getPort().index(), 1u) << "a null port changes nothing";
  typed.setPort(&second, true);
  EXPECT_EQ(typed.getPort().index(), 2u);

  TestCmd untyped(nullptr, 1, 4);
  EXPECT_FALSE(untyped.getPort().isGiven());
  // The command was built without a port, so this one is taken even without force.
  EXPECT_TRUE(untyped.setPort(&second, false));
  EXPECT_EQ(untyped.getPort().index(), 2u);
}

TEST(CmdPort, RendersThePortForTheRuleText) {
  pyx_port_t vnic = vnicPort(3);
  EXPECT_EQ(TestCmd(&vnic, 2, 4).toString(),
            "test of vnic 00112233-4455-6677-8899-aabbccddeeff.003");
  pyx_port_t sw = vnicPort(4);
  // The same identifier is written in two ways: dashed with a three-digit index for a vnic, as
  // spaced bytes with a plain index for a switch port.
  sw.setType(pyx_port_t::kSwitchPort);
  EXPECT_EQ(TestCmd(&sw, 2, 4).toString(),
            "test of pyxport \"00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff:4\"");
  EXPECT_EQ(TestCmd(nullptr, 2, 4).toString(), "test");
  pyx_port_t odd = vnicPort(1);
  // A type that is neither of the two has no text. toString must throw rather than return
  // something that looks like a port.
  odd.setType(5);
  try {
    TestCmd(&odd, 2, 4).toString();
    FAIL() << "type 5 rendered";
  } catch (const CQrelFWException& e) {
    EXPECT_EQ(e.getCode(), FW_STATUS_NOT_SUPPORTED);
    EXPECT_STREQ(e.what(), "unsupported pyxport type 5");
  }
}

TEST(CmdNames, OpcodeNamesCoverTheWholeRange) {
  const char* const kNames[] = {"unknown",
                                "GetRuleSetCount",
                                "GetRuleSetList",
                                "CreateRuleSet",
                                "GetRootRuleSet",
                                "SetRootRuleSet",
                                "ClearRuleSet",
                                "DestroyRuleSet",
                                "GetRuleCountOfRuleSet",
                                "GetRuleOfRuleSet",
                                "GetStatOfRuleSet",
                                "GetDlbOfRuleSet",
                                "CreateAddrSet",
                                "DestroyAddrSet",
                                "GetAddrSetSize",
                                "GetAddressOfAddrSet",
                                "GetAddrValidOfAddrSet",
                                "GetAddressStatOfAddrSet",
                                "GetAddrSetCount",
                                "GetAddrSetList",
                                "GetAddrSetStatList",
                                "GetConnectionCount",
                                "GetConnectionStat",
                                "CreateSpoofGuard",
                                "DeleteSpoofGuard",
                                "CheckSpoofGuard",
                                "GetSpoofGuardStat",
                                "GetKifStat",
                                "EnableVerbose",
                                "ClearRootRuleSet",
                                "SetConnectionByList",
                                "SetConnectionActionByFilter",
                                "ConfigTCPStrict",
                                "GetTCPStrict",
                                "GetKifFlags",
                                "SetTimeout",
                                "GetTimeout",
                                "ClearAllConnection",
                                "ConfigSharedAddrSet",
                                "GetSharedAddrSet",
                                "SetAddrSetCfg",
                                "DestroyAllRuleSet",
                                "SetRuleSetJump",
                                "GetRuleSetJump",
                                "ClearRuleSetJump",
                                "ClearAddrSet",
                                "DestroyAllAddrSet",
                                "SetConnectionByFilter",
                                "SetAllConnection",
                                "SetConnectionAttr",
                                "unknown"};
  // The loop below indexes up to 50, so the table needs exactly 51 entries. A new opcode breaks
  // the build here until its name is added and the bounds are moved.
  static_assert(sizeof kNames / sizeof kNames[0] == 51);
  // 0 and 50 lie just outside the named opcodes 1 to 49, so both ends of the lookup are covered.
  for (uint32_t op = 0; op <= 50; ++op) EXPECT_STREQ(FWOpcodeName(op), kNames[op]) << op;
  EXPECT_STREQ(FWOpcodeName(0xFFFF), "unknown");
}

// ---- command list --------------------------------------------------------

class CmdListTest : public CmdTest {};

TEST_F(CmdListTest, StopsAtTheFirstFailure) {
  // The third status is there to show that it is not used: after the 28 the third command must not
  // be sent.
  script.statuses = {0, 28, 0};
  CQrelFWCmdList list;
  for (uint32_t op : {1u, 2u, 3u}) list.add(new TestCmd(nullptr, op, 4));
  EXPECT_EQ(list.eval(lib.get(), nullptr, 0), FW_STATUS_NO_RULESET);
  EXPECT_EQ(script.messages.size(), 2u);
}

TEST_F(CmdListTest, PassesOverAMissingPortOnlyWhenNoPortWasGiven) {
  // The kernel's "switch port not found" answer.
  script.statuses = {0, 21, 0};
  CQrelFWCmdList list;
  for (uint32_t op : {1u, 2u, 3u}) list.add(new TestCmd(nullptr, op, 4));
  EXPECT_EQ(list.eval(lib.get(), nullptr, 0), FW_STATUS_OK);
  EXPECT_EQ(script.messages.size(), 3u);

  // The same list runs again with a fresh script. With a port given, answer 21 means that this
  // port is missing, so the run fails at the second command instead of moving on.
  script = Script{};
  script.statuses = {0, 21, 0};
  pyx_port_t port = vnicPort(1);
  EXPECT_EQ(list.eval(lib.get(), &port, 0), FW_STATUS_PORT_NOT_FOUND);
  EXPECT_EQ(script.messages.size(), 2u);
  EXPECT_EQ(list.at(0)->getPort().index(), 1u) << "members take the list's port";
}

TEST_F(CmdListTest, EmptyListSucceedsWithoutSending) {
  CQrelFWCmdList list;
  EXPECT_EQ(list.eval(lib.get(), nullptr, 0), FW_STATUS_OK);
  // The size of a list is that of its largest member, so with no members it is 0.
  EXPECT_EQ(list.getMsgSize(), 0u);
  EXPECT_TRUE(script.messages.empty());
}

TEST(CmdList, SizeTextOrderAndOwnership) {
  CQrelFWCmdList list;
  list.add(new TestCmd(nullptr, 1, 16));
  // Put at the front, so after the merge the opcodes read 2, 1, 3.
  list.addFront(new TestCmd(nullptr, 2, 64));
  CQrelFWCmdList other;
  other.add(new TestCmd(nullptr, 3, 8));
  // Moves the commands over and leaves the other list empty, so each command has a single list
  // that will delete it.
  EXPECT_TRUE(list.merge(&other));
  EXPECT_EQ(other.size(), 0u);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.at(0)->getOpcode(), 2u);
  EXPECT_EQ(list.at(2)->getOpcode(), 3u);
  // The largest of 16, 64 and 8, not their sum of 88.
  EXPECT_EQ(list.getMsgSize(), 64u);
  EXPECT_EQ(list.getType(), 79u);
  EXPECT_EQ(list.toString(), "test;\ntest;\ntest;\n");
  uint8_t buf[128];
  uint32_t written = 0;
  // A list has no frame of its own and must throw, unlike the configuration command below, which
  // returns false.
  try {
    list.toMessage(buf, sizeof buf, &written);
    FAIL() << "a list was framed";
  } catch (const CQrelFWException& e) {
    EXPECT_EQ(e.getCode(), FW_STATUS_NOT_SUPPORTED);
  }
}

// ---- configuration command -----------------------------------------------

TEST(CmdConfig, RendersEachChannel) {
  // The address is passed in network order, the port as an ordinary number.
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(CQrelFWCmdConfig(true, "/dev/qrel", nullptr).toString(), "config device /dev/qrel");
  // The flag picks device or socket when true, file or hoke when false. The last argument is an
  // optional save path, and both null and an empty string leave it out of the text.
  EXPECT_EQ(CQrelFWCmdConfig(false, "/tmp/out", "/tmp/save").toString(),
            "config file /tmp/out /tmp/save");
  EXPECT_EQ(CQrelFWCmdConfig(true, loopback, 7000, nullptr).toString(),
            "config socket 127.0.0.1:7000");
  EXPECT_EQ(CQrelFWCmdConfig(false, loopback, 7000, "").toString(), "config hoke 127.0.0.1:7000");
}

TEST(CmdConfig, IsNeverFramed) {
  CQrelFWCmdConfig config(true, "/dev/qrel", nullptr);
  EXPECT_EQ(config.getMsgSize(), 0u);
  EXPECT_EQ(config.getType(), 18u);
  EXPECT_EQ(config.getOpcode(), 0u);
  uint8_t buf[64];
  uint32_t written = 0;
  // Neither sized nor given an opcode, it has nothing to put in a message, so toMessage reports
  // failure to the caller.
  EXPECT_FALSE(config.toMessage(buf, sizeof buf, &written));
}

TEST(CmdConfig, LoadsItsChannel) {
  // An array, not a pointer to a literal, because mkstemp writes the chosen name over the X
  // characters.
  char path[] = "/tmp/qrel-config-XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  CQrelFWCmdConfig config(false, path, nullptr);
  // Starts as null so that the check after the load proves a new handle was stored. The test then
  // owns that handle and ends it with FW_Exit.
  FWLibHandle_t lib = nullptr;
  ASSERT_EQ(config.loadIOChannel(&lib), FW_STATUS_OK);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(FW_Exit(lib), FW_STATUS_OK);
  // Without a place to store the handle the load must refuse, as the caller could not release what
  // it created.
  EXPECT_EQ(config.loadIOChannel(nullptr), FW_STATUS_INVALID_ARGUMENT);
  ::unlink(path);

  struct OddType : CQrelFWCmdConfig {
    // Builds an ordinary device command and then overwrites its channel type with 5, which
    // loadIOChannel must refuse.
    OddType() : CQrelFWCmdConfig(true, "/dev/qrel", nullptr) { mIOType = 5; }
  } odd;
  int before = openDescriptors();
  EXPECT_EQ(odd.loadIOChannel(&lib), FW_STATUS_INVALID_ARGUMENT);
  // The refused load must leave no descriptor open, so the number of open descriptors is compared
  // before and after.
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
