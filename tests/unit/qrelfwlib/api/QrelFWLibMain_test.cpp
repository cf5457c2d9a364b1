// FW_Initialize and FW_Exit: the options per IO type, their refusals, and
// that FW_Exit releases the channel (descriptors closed, generic exit run).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../kernel/KernelTest.h"
#include "../support/LogCapture.h"
#include "kernel/QrelFWLibHandle.h"
#include "qrelfw/FWLib.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

const char kToken[] = "test";

// Passes the flat key, value, key, value list on. The count handed over is the number of strings,
// not of pairs, so {"FWIODeviceName", "/dev/qrel"} arrives as 2, and an empty list arrives as 0
// with a null pointer.
FWStatus_t init(uint32_t type, std::vector<const char*> options, FWLibHandle_t* out) {
  return FW_Initialize(FW_LIB_VERSION, kToken, type, static_cast<uint32_t>(options.size()),
                       options.empty() ? nullptr : options.data(), out);
}

// Runs one full command over an open handle and returns its status. The 1 and 4 match the handler
// registered in SetUp, so a reply from the simulated host carries 42.
FWStatus_t countThrough(FWLibHandle_t lib, uint32_t* count) {
  TestCmd cmd(nullptr, 1, 4);
  void* reply = nullptr;
  uint32_t size = 0;
  FWStatus_t status = cmd.eval(lib, &reply, &size, 0);
  // The count is written only on success, so callers preset it to 0. The word is taken before the
  // reply is given back.
  if (status == FW_STATUS_OK) {
    *count = cmd.firstWord;
    cmd.releaseReply(lib, reply);
  }
  return status;
}

class LibMainTest : public ::testing::Test {
 protected:
  // The fixed answer 42 lets a test tell that a request reached the simulated host and came back,
  // which an OK from FW_Initialize alone would not show.
  void SetUp() override {
    sim.host.libraryOpcodes().add(1, 4, [](Sim::SimHost&, Sim::LibraryCommand& cmd) {
      ByteOrder::LE::put32(cmd.body(), 0, 42);
    });
  }
  InProcessHost sim;
};

TEST_F(LibMainTest, OptionsMustMatchTheIOTypeExactly) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<const char*> options;
  };
  const Case cases[] = {
      {"device key second", 1, {"/dev/qrel", "FWIODeviceName"}},
      {"device with a second pair", 1, {"FWIODeviceName", "/dev/qrel", "FWIOPort", "1"}},
      {"key of another type", 1, {"FWIOFileName", "/dev/qrel"}},
      {"key case", 4, {"fwiofilename", "/tmp/x"}},
      {"key prefix", 4, {"FWIOFile", "/tmp/x"}},
      {"file without options", 4, {}},
      {"socket with one pair", 2, {"FWIOAddress", "127.0.0.1"}},
      {"socket keys swapped", 2, {"FWIOPort", "1", "FWIOAddress", "127.0.0.1"}},
      {"odd count", 2, {"FWIOAddress", "127.0.0.1", "FWIOPort"}},
      {"memory keys swapped", 5, {"FWIOLength", "x", "FWIOMemory", "y"}},
      {"generic without table", 6, {}},
      {"generic with four pairs",
       6,
       {"FWIOGenericIO", "a", "FWIOGenericIOInitArg", "b", "FWIOGenericIOContext", "c",
        "FWIOGenericIO", "d"}},
      {"type 0", 0, {}},
      {"type 7", 7, {}},
  };
  for (const Case& c : cases) {
    // Starts non-null so that the null check below proves the refusal itself cleared the handle.
    FWLibHandle_t lib = reinterpret_cast<FWLibHandle_t>(0x1);
    LogCapture log;
    EXPECT_EQ(init(c.type, c.options, &lib), FW_STATUS_CANNOT_INIT_IO) << c.what;
    EXPECT_EQ(lib, nullptr) << c.what;
    EXPECT_TRUE(log.contains("cannot initialize IO channel: " + std::to_string(c.type))) << c.what;
  }
}

TEST_F(LibMainTest, TokenAndOutputAreRequired) {
  // The same non-null marker, with the opposite expectation: a null token is refused before the
  // output is touched.
  FWLibHandle_t lib = reinterpret_cast<FWLibHandle_t>(0x1);
  LogCapture log;
  EXPECT_EQ(FW_Initialize(FW_LIB_VERSION, nullptr, 1, 0, nullptr, &lib),
            FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(lib, reinterpret_cast<FWLibHandle_t>(0x1)) << "left untouched";
  // Compares the whole log, so it has to come before the next calls, which may add lines of their
  // own.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"[WARN] FW_Initialize: the caller's token is null\n"});
  EXPECT_EQ(FW_Initialize(FW_LIB_VERSION, kToken, 1, 0, nullptr, nullptr),
            FW_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(FW_Exit(nullptr), FW_STATUS_INVALID_ARGUMENT);
}

TEST_F(LibMainTest, DeviceByDefaultAndByName) {
  // The two messages looked for below are debug lines of the api module, so its level is raised
  // for the length of this test.
  ScopedLevel api(FW_LOG_API, 1);
  for (std::vector<const char*> options :
       {std::vector<const char*>{}, std::vector<const char*>{"FWIODeviceName", "/dev/qrel"}}) {
    FWLibHandle_t lib = nullptr;
    LogCapture log;
    ASSERT_EQ(init(1, options, &lib), FW_STATUS_OK);
    // The match stops after "0.3.", which leaves whatever follows in the build number free to
    // change.
    EXPECT_TRUE(log.contains("[DEBUG(api)] FW_Initialize. build # QRELFW 0.3."));
    EXPECT_TRUE(log.contains("[DEBUG(api)] Qrel Firewall library is initialized."));
    uint32_t count = 0;
    EXPECT_EQ(countThrough(lib, &count), FW_STATUS_OK);
    EXPECT_EQ(count, 42u);
    EXPECT_EQ(FW_Exit(lib), FW_STATUS_OK);
    EXPECT_TRUE(log.contains("[DEBUG(api)] Qrel Firewall library QRELFW 0.3 has exited."));
  }
}

TEST_F(LibMainTest, AChannelThatCannotBeMadeLeavesNothingBehind) {
  // Ten failed attempts follow, and the count is compared once after all of them, so a descriptor
  // leaked by one of them shows up at the end.
  const int before = openDescriptors();
  FWLibHandle_t lib = nullptr;
  LogCapture log;
  EXPECT_EQ(init(1, {"FWIODeviceName", "/dev/no-such-device"}, &lib), FW_STATUS_CANNOT_LOAD_FILE);
  EXPECT_EQ(init(1, {"FWIODeviceName", nullptr}, &lib), FW_STATUS_CANNOT_LOAD_FILE)
      << "a device named null is not the default device";
  EXPECT_EQ(init(4, {"FWIOFileName", "/nonexistent-dir/x"}, &lib), FW_STATUS_CANNOT_LOAD_FILE);
  EXPECT_EQ(init(2, {"FWIOAddress", "127.0.0.1", "FWIOPort", "no-such-service-name"}, &lib),
            FW_STATUS_SOCKET_ERROR);
  // Type 3 needs exactly four decimal parts. The short form 1.2.3, which inet_aton would accept,
  // is refused, as are a part above 255, an empty part and a fifth part.
  for (const char* address : {"3x", "1.2.3", "1.2.3.256", "1..2.3", "1.2.3.4.5", ""})
    EXPECT_EQ(init(3, {"FWIOAddress", address, "FWIOPort", "1"}, &lib), FW_STATUS_SOCKET_ERROR)
        << address;
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_TRUE(log.contains("[WARN] error 12: "));
}

TEST_F(LibMainTest, ExitClosesTheDeviceFileAndSocket) {
  char path[] = "/tmp/qrel-init-XXXXXX";
  // mkstemp returns an open descriptor. It is closed before the baseline is taken, so that only
  // descriptors opened later are counted.
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const int before = openDescriptors();
  {
    // The peer's own descriptors are gone once it is joined at the scope's end.
    LoopbackPeer peer(&sim.host);
    // A second baseline, because the running peer holds descriptors in this same process.
    const int withPeer = openDescriptors();
    FWLibHandle_t device = nullptr, file = nullptr, tcp = nullptr;
    ASSERT_EQ(init(1, {}, &device), FW_STATUS_OK);
    ASSERT_EQ(init(4, {"FWIOFileName", path}, &file), FW_STATUS_OK);
    // One descriptor each for the device and the file. The socket is opened after this check,
    // since the peer's accepted end would count in this process too.
    EXPECT_EQ(openDescriptors(), withPeer + 2);
    ASSERT_EQ(init(2, {"FWIOAddress", "127.0.0.1", "FWIOPort", peer.port()}, &tcp), FW_STATUS_OK);
    uint32_t count = 0;
    EXPECT_EQ(countThrough(tcp, &count), FW_STATUS_OK);
    EXPECT_EQ(count, 42u);
    EXPECT_EQ(FW_Exit(device), FW_STATUS_OK);
    EXPECT_EQ(FW_Exit(file), FW_STATUS_OK);
    EXPECT_EQ(FW_Exit(tcp), FW_STATUS_OK);
  }
  // Compared with the first baseline, so it holds only if all three exits closed their channel and
  // the peer has gone.
  EXPECT_EQ(openDescriptors(), before);
  ::unlink(path);
}

TEST_F(LibMainTest, MemoryChannelReadsItsCapacityThroughThePointer) {
  // 36 bytes are a 32-byte message header plus a 4-byte body, exactly one message of the size sent
  // below.
  std::vector<uint8_t> buffer(36, 0);
  uint32_t capacity = 36;
  FWLibHandle_t lib = nullptr;
  // Both values are addresses cast to text pointers. FWIOLength takes the address of the uint32_t,
  // not a number written as a string, and both locals outlive the handle.
  ASSERT_EQ(init(5,
                 {"FWIOMemory", reinterpret_cast<const char*>(buffer.data()), "FWIOLength",
                  reinterpret_cast<const char*>(&capacity)},
                 &lib),
            FW_STATUS_OK);
  TestCmd cmd(nullptr, 1, 4, 0x33);
  void* reply = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(cmd.eval(lib, &reply, &size, 0), FW_STATUS_OK);
  cmd.releaseReply(lib, reply);
  EXPECT_EQ(std::memcmp(buffer.data(), "QREL", 4), 0);
  // Offset 32 is the first body byte, right behind the header, and holds the fill value given to
  // the command.
  EXPECT_EQ(buffer[32], 0x33);
  // One body byte more makes 32 + 5 = 37, which no longer fits in 36.
  TestCmd tooLarge(nullptr, 1, 5);
  EXPECT_EQ(tooLarge.eval(lib, &reply, &size, 0), FW_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(FW_Exit(lib), FW_STATUS_OK);
}

struct GenericCounts {
  int inits = 0, exits = 0, requests = 0;
  void* initArg = nullptr;
  FWStatus_t initResult = 0;
};
// The callbacks are plain function pointers and cannot capture a test's locals, so they report
// through this global. Each use has to reset it first.
GenericCounts g_generic;
// Hands out the address of the global as channel handle, even when told to fail, so the other
// callbacks can recognise it.
FWStatus_t genericInit(void* arg, void** channel) {
  ++g_generic.inits;
  g_generic.initArg = arg;
  *channel = &g_generic;
  return g_generic.initResult;
}
// Counts only calls that carry the handle from genericInit, so a wrong handle appears as a missing
// count.
FWStatus_t genericExit(void* channel) {
  if (channel == &g_generic) ++g_generic.exits;
  return 0;
}
FWStatus_t genericRequest(void* channel, void*, uint32_t, uint32_t) {
  if (channel == &g_generic) ++g_generic.requests;
  return 0;
}
// The last entry stays null, and the channel must still open, carry a request and exit.
const FWGenericIOOps_t kGenericOps{genericInit, genericExit, genericRequest, nullptr};

TEST_F(LibMainTest, GenericChannelTakesOneTwoOrThreePairs) {
  const char* table = reinterpret_cast<const char*>(&kGenericOps);
  int arg = 0;
  const char* initArg = reinterpret_cast<const char*>(&arg);
  void* context = nullptr;
  const char* contextOut = reinterpret_cast<const char*>(&context);
  const std::vector<const char*> optionSets[] = {
      {"FWIOGenericIO", table},
      {"FWIOGenericIO", table, "FWIOGenericIOInitArg", initArg},
      {"FWIOGenericIO", table, "FWIOGenericIOInitArg", initArg, "FWIOGenericIOContext", contextOut},
  };
  for (const auto& options : optionSets) {
    g_generic = GenericCounts{};
    FWLibHandle_t lib = nullptr;
    ASSERT_EQ(init(6, options, &lib), FW_STATUS_OK);
    EXPECT_EQ(g_generic.inits, 1);
    // The init argument exists only from the second pair on: 2 strings give null, 4 and 6 give
    // &arg.
    EXPECT_EQ(g_generic.initArg, options.size() > 2 ? &arg : nullptr);
    uint32_t count = 0;
    // Only the status is checked, since genericRequest never fills in a reply.
    EXPECT_EQ(countThrough(lib, &count), FW_STATUS_OK);
    EXPECT_EQ(g_generic.requests, 1);
    EXPECT_EQ(FW_Exit(lib), FW_STATUS_OK);
    EXPECT_EQ(g_generic.exits, 1) << "FW_Exit runs the channel's exit";
  }
  EXPECT_EQ(context, &g_generic) << "the context received the channel handle";

  g_generic = GenericCounts{};
  g_generic.initResult = FW_STATUS_INTERNAL_ERROR;
  FWLibHandle_t lib = nullptr;
  // The callback's own error is not passed on: the caller sees FW_STATUS_NOT_SUPPORTED, and exit
  // is not run for a channel whose init failed.
  EXPECT_EQ(init(6, {"FWIOGenericIO", table}, &lib), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(g_generic.exits, 0);
  const FWGenericIOOps_t noExit{genericInit, nullptr, genericRequest, nullptr};
  LogCapture log;
  EXPECT_EQ(init(6, {"FWIOGenericIO", reinterpret_cast<const char*>(&noExit)}, &lib),
            FW_STATUS_NOT_SUPPORTED);
  // initResult still holds the error here and both refusals share one status, so this text is what
  // shows that the missing exit function was the cause.
  EXPECT_TRUE(log.contains("invalid generic io exit function"));
}

TEST_F(LibMainTest, SeveralHandlesAtOnceEachNumberTheirOwnMessages) {
  char first[] = "/tmp/qrel-seq1-XXXXXX", second[] = "/tmp/qrel-seq2-XXXXXX";
  ::close(::mkstemp(first));
  ::close(::mkstemp(second));
  FWLibHandle_t a = nullptr, b = nullptr;
  ASSERT_EQ(init(4, {"FWIOFileName", first}, &a), FW_STATUS_OK);
  ASSERT_EQ(init(4, {"FWIOFileName", second}, &b), FW_STATUS_OK);
  uint32_t count = 0;
  // Two messages through one handle and one through the other. A counter shared between handles
  // would give the second file 2 instead of 0.
  countThrough(a, &count);
  countThrough(a, &count);
  countThrough(b, &count);
  EXPECT_EQ(FW_Exit(a), FW_STATUS_OK);
  EXPECT_EQ(FW_Exit(b), FW_STATUS_OK);
  // Reads back 36-byte messages, 32 of header and 4 of body, and collects the little-endian word
  // at offset 8. A file that cannot be opened gives an empty list, which fails the comparison.
  auto sequences = [](const char* path) {
    std::vector<uint32_t> out;
    FILE* f = std::fopen(path, "rb");
    uint8_t m[36];
    while (f && std::fread(m, 1, sizeof m, f) == sizeof m)
      out.push_back(ByteOrder::LE::get32(m, 8));
    if (f) std::fclose(f);
    return out;
  };
  EXPECT_EQ(sequences(first), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(sequences(second), (std::vector<uint32_t>{0}));
  ::unlink(first);
  ::unlink(second);
}

}  // namespace
