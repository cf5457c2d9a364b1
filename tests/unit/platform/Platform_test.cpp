/*
 * Tests the seam through which the program reaches devices, the hypervisor and child processes. A
 * test usually constructs a RecordingHost, which installs itself, then calls deviceOpen,
 * deviceRequest or hypervisorCall and inspects both what the host recorded and what came back into
 * its own memory. Requests to /dev/qrel take a 20-byte header with the command at offset 0, the
 * block length at 8 and the block address at 12; requests to /dev/portsifttbl pass the block
 * itself. The installed host is global state, so the order of constructing a host, opening and
 * closing matters.
 */
#include "platform/Platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/RecordingHost_testutil.h"
#include "platform/RequestTable.h"

using namespace Platform;

namespace {

// Copied bytewise because fields need not be aligned: the 64-bit block address sits at header
// offset 12.
void put32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
void put64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// A device opened by a static initializer, before main, as the socket
// library's start-up opens the VM-socket device: this file's initializers run
// before the seam's own, so its bookkeeping must already work then.
RecordingHost g_earlyHost;
// Initializers within one file run in order of definition, so g_earlyHost has already installed
// itself when this opens the device. The host is then removed again, so that later tests start
// without one while the descriptor stays open.
const int g_earlyFd = [] {
  int fd = deviceOpen("/dev/qrel", O_RDWR);
  installHost(nullptr);
  return fd;
}();

TEST(PlatformSeam, ADeviceOpenedBeforeMainStaysHosted) {
  ASSERT_GE(g_earlyFd, 0);
  // The descriptor was opened through this same object, which has to be installed again before it
  // can answer.
  installHost(&g_earlyHost);
  uint8_t block[48] = {};
  uint8_t header[20] = {};
  put32(header, 4);
  put32(header + 8, 48);
  put64(header + 12, reinterpret_cast<uintptr_t>(block));
  EXPECT_EQ(deviceRequest(g_earlyFd, 4, header), 0) << "a real request on /dev/null would fail";
  EXPECT_EQ(g_earlyHost.calls.size(), 1u);
  EXPECT_EQ(deviceClose(g_earlyFd), 0);
  installHost(nullptr);
}

TEST(PlatformSeam, WithoutAnyHostDevicesAreMissingAndHypervisorAbsent) {
  // No installed host; the test environment has no simulated host socket.
  if (access(kSimSocketPath, F_OK) == 0) GTEST_SKIP() << "a simulated host is running";
  errno = 0;
  EXPECT_EQ(deviceOpen("/dev/qrel", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  HvResult r = hypervisorCall(0x43d, nullptr, 0);
  EXPECT_NE(r.status, 0u);
  EXPECT_EQ(r.error, ENOSYS);
}

// /dev/null is a character device: natively opened and driven, unless a
// test host is installed, which then answers ahead of it.
TEST(PlatformSeam, CharacterDeviceIsNativeUnlessATestHostIsInstalled) {
  int fd = deviceOpen("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  uint32_t answer = 0;
  errno = 0;
  EXPECT_EQ(deviceRequest(fd, 1977, &answer), -1);
  EXPECT_EQ(errno, ENOTTY) << "the real ioctl answered";
  EXPECT_EQ(deviceClose(fd), 0);

  RecordingHost host;
  host.answer = [](DeviceCall& call) { call.result = 0; };
  fd = deviceOpen("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  // Counts only the second open; the first one took place before this host existed.
  EXPECT_EQ(host.opens, 1);
  EXPECT_EQ(deviceRequest(fd, 1977, &answer), 0);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.lastPath, "/dev/null");
  EXPECT_EQ(deviceClose(fd), 0);
}

// A device whose host went away fails its requests; it never calls a host
// that is gone.
TEST(PlatformSeam, RequestAfterTheHostWasRemovedFails) {
  int fd = -1;
  {
    RecordingHost host;
    // The descriptor is meant to outlive its host: at the end of this scope the RecordingHost
    // destructor uninstalls it, and the request below finds no host behind an open descriptor.
    fd = deviceOpen("/dev/qrel", O_RDWR);
    ASSERT_GE(fd, 0);
  }
  uint8_t block[116] = {};
  uint8_t header[20] = {};
  put32(header + 8, 116);
  put64(header + 12, reinterpret_cast<uintptr_t>(block));
  errno = 0;
  EXPECT_EQ(deviceRequest(fd, 20, header), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(deviceClose(fd), 0);
}

TEST(PlatformSeam, HostRefusesUnknownDeviceAndReportsErrors) {
  RecordingHost host;
  errno = 0;
  EXPECT_EQ(deviceOpen("/dev/missing", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);

  int fd = deviceOpen("/dev/qrel", O_RDWR);
  ASSERT_GE(fd, 0);
  host.answer = [](DeviceCall& call) {
    call.result = -1;
    call.error = EPERM;
  };
  uint8_t block[116] = {};
  uint8_t header[20] = {};
  put32(header, 20);
  put32(header + 8, 116);
  put64(header + 12, reinterpret_cast<uintptr_t>(block));
  EXPECT_EQ(deviceRequest(fd, 20, header), -1);
  EXPECT_EQ(errno, EPERM);
  // The host would answer EPERM, so EFAULT shows that the seam itself refuses the null argument.
  EXPECT_EQ(deviceRequest(fd, 20, nullptr), -1);
  EXPECT_EQ(errno, EFAULT);
  EXPECT_EQ(deviceClose(fd), 0);
}

TEST(PlatformSeam, RequestWithHeaderCommandZeroIsRoutedByRequestCode) {
  RecordingHost host;
  int fd = deviceOpen("/dev/qrel", O_RDWR);
  uint8_t block[48] = {};
  uint8_t header[20] = {};  // command word 0, as the instance queries send it
  put32(header + 8, 48);
  put64(header + 12, reinterpret_cast<uintptr_t>(block));
  ASSERT_EQ(deviceRequest(fd, 4, header), 0);
  deviceClose(fd);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].request, 4u);
  EXPECT_EQ(host.calls[0].block.size(), 48u);
}

TEST(PlatformSeam, LoweredBufferLengthComesBackAndNullBufferIsNotSent) {
  RecordingHost host;
  host.answer = [](DeviceCall& call) {
    // The second request below carries a null pointer and arrives with an empty buffer, so there
    // is nowhere to put the three bytes.
    if (call.buffers[0].empty()) return;
    std::memcpy(call.buffers[0].data(), "abc", 3);
    put32(call.block.data() + 48, 3);  // the filter-table device lowers the length
  };
  int fd = deviceOpen("/dev/portsifttbl", O_RDWR);
  uint8_t data[64] = {};
  uint8_t block[52] = {};
  put64(block + 40, reinterpret_cast<uintptr_t>(data));
  put32(block + 48, sizeof data);
  ASSERT_EQ(deviceRequest(fd, 9, block), 0);
  uint32_t len;
  std::memcpy(&len, block + 48, 4);
  // The length field went in as 64 and comes back as 3, the count of bytes the host wrote.
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(std::memcmp(data, "abc", 3), 0);

  // A null pointer with a length: nothing is read from address 0.
  put64(block + 40, 0);
  put32(block + 48, 4096);
  ASSERT_EQ(deviceRequest(fd, 9, block), 0);
  EXPECT_TRUE(host.calls.back().buffers[0].empty());
  deviceClose(fd);
}

// A host whose answer is not the request rewritten in place (longer or
// shorter header, block or buffers, buffers added or dropped) fails the
// request with EIO: nothing of it reaches the caller's header, block or
// buffer, and a missing status word cannot pass for success.
TEST(PlatformSeam, MalformedAnswersFailAndLeaveTheCallersMemoryAlone) {
  using Reshape = void (*)(DeviceCall&);
  const std::pair<const char*, Reshape> cases[] = {
      {"long header", [](DeviceCall& c) { c.header.assign(4096, 0xC1); }},
      {"short header", [](DeviceCall& c) { c.header.resize(3); }},
      {"no header", [](DeviceCall& c) { c.header.clear(); }},
      {"long block", [](DeviceCall& c) { c.block.assign(4096, 0xC2); }},
      {"short block", [](DeviceCall& c) { c.block.resize(10); }},
      {"long buffer", [](DeviceCall& c) { c.buffers[0].assign(1 << 16, 0xC3); }},
      {"short buffer", [](DeviceCall& c) { c.buffers[0].resize(1); }},
      {"extra buffer", [](DeviceCall& c) { c.buffers.emplace_back(1 << 16, 0xC4); }},
      {"no buffer", [](DeviceCall& c) { c.buffers.clear(); }},
  };
  for (const auto& [what, reshape] : cases) {
    RecordingHost host;
    // The init-capture copies the function pointer, since a structured binding cannot be captured
    // by name before C++20.
    host.answer = [reshape = reshape](DeviceCall& call) {
      // Everything the host was given is answered, then reshaped.
      if (call.header.size() == 20) std::memset(call.header.data() + 4, 0xC1, 4);
      // Filling everything first makes a partial copy visible: if the seam copied anything before
      // noticing the wrong shape, these bytes would show up in the caller's memory.
      std::memset(call.block.data(), 0xC2, call.block.size());
      for (auto& b : call.buffers) std::memset(b.data(), 0xC3, b.size());
      reshape(call);
      call.result = 0;
    };
    // Each area is followed by 64 bytes of 0xEE, so the 642-byte buffer lives in 706 bytes and a
    // write past its end changes the guard instead of unrelated memory.
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> headerArea(20 + kGuard, 0xEE);
    std::vector<uint8_t> blockArea(116 + kGuard, 0xEE);
    std::vector<uint8_t> bufArea(642 + kGuard, 0xEE);
    uint8_t* header = headerArea.data();
    uint8_t* block = blockArea.data();
    std::memset(header, 0, 20);
    std::memset(block, 0, 116);
    put32(header, 21);
    put32(header + 8, 116);
    put64(header + 12, reinterpret_cast<uintptr_t>(block));
    put32(block + 104, 642);
    put64(block + 108, reinterpret_cast<uintptr_t>(bufArea.data()));
    // Taken after the fields are filled in and before the request, so comparing whole areas checks
    // contents and guards together.
    const std::vector<uint8_t> headerBefore = headerArea, blockBefore = blockArea,
                               bufBefore = bufArea;

    int fd = deviceOpen("/dev/qrel", O_RDWR);
    errno = 0;
    EXPECT_EQ(deviceRequest(fd, 21, header), -1) << what;
    EXPECT_EQ(errno, EIO) << what;
    deviceClose(fd);
    EXPECT_EQ(headerArea, headerBefore) << what;
    EXPECT_EQ(blockArea, blockBefore) << what;
    EXPECT_EQ(bufArea, bufBefore) << what;
  }
}

TEST(PlatformSeam, MalformedHypervisorAnswersFail) {
  using Reshape = void (*)(HvCall&);
  const std::pair<const char*, Reshape> cases[] = {
      {"long buffer", [](HvCall& c) { c.args[1].data.assign(4096, 0x5A); }},
      {"short buffer", [](HvCall& c) { c.args[1].data.resize(1); }},
      {"extra argument", [](HvCall& c) { c.args.emplace_back(); }},
      {"argument dropped", [](HvCall& c) { c.args.pop_back(); }},
  };
  for (const auto& [what, reshape] : cases) {
    RecordingHost host;
    host.hvAnswer = [reshape = reshape](HvCall& call) {
      reshape(call);
      // The host claims success, so the nonzero status expected below has to come from the seam's
      // own check of the answer's shape.
      call.status = 0;
    };
    // Only the first 8 bytes are offered as output; the other 16 catch an overlong copy.
    uint8_t area[8 + 16];
    std::memset(area, 0xEE, sizeof area);
    HvArg args[] = {HvArg::val(1), HvArg::out(area, 8)};
    HvResult r = hypervisorCall(0x4AA, args, 2);
    EXPECT_NE(r.status, 0u) << what;
    EXPECT_EQ(r.error, EIO) << what;
    for (uint8_t b : area) ASSERT_EQ(b, 0xEE) << what;
  }
}

TEST(PlatformSeam, HypervisorBuffersTravelBothWaysWithinTheirLengths) {
  RecordingHost host;
  host.hvAnswer = [](HvCall& call) {
    // Overwrites the input argument's data as well, which is how the test can tell that in[] is
    // not copied back. For the 4-byte inout argument, area[3] must change and area[4] must not.
    for (auto& a : call.args) std::fill(a.data.begin(), a.data.end(), 0x5A);
    call.status = 0;
  };
  uint8_t in[4] = {1, 2, 3, 4};
  uint8_t out[8] = {};
  uint8_t area[16];
  std::memset(area, 0xEE, sizeof area);
  HvArg args[] = {HvArg::val(542), HvArg::in(in, 4), HvArg::out(out, 8), HvArg::inout(area, 4)};
  HvResult r = hypervisorCall(0x4AA, args, 4);
  EXPECT_EQ(r.status, 0u);
  ASSERT_EQ(host.hvCalls.size(), 1u);
  EXPECT_EQ(host.hvCalls[0].args[0].value, 542u);
  // The host records a call before answering it, so this is the data as sent, not the 0x5A fill.
  EXPECT_EQ(host.hvCalls[0].args[1].data, std::vector<uint8_t>({1, 2, 3, 4}));
  EXPECT_EQ(in[0], 1) << "an input buffer is not written back";
  EXPECT_EQ(out[7], 0x5A);
  EXPECT_EQ(area[3], 0x5A);
  EXPECT_EQ(area[4], 0xEE);
}

TEST(PlatformSeam, ForkExecStartsWithGivenDescriptorsAndReportsAFailedStart) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int devnull = open("/dev/null", O_RDWR);
  char* argv[] = {const_cast<char*>("/bin/echo"), const_cast<char*>("hello"), nullptr};
  // Become the child's descriptors 0, 1 and 2, so the output of echo goes into the pipe.
  int fds[3] = {devnull, p[1], devnull};
  int status = -1;
  pid_t pid = 0;
  ASSERT_EQ(forkExec(&status, "/bin/echo", argv, nullptr, -1, fds, 3, -1, -1, 0, &pid), 0);
  EXPECT_EQ(status, 0);
  // While the parent keeps the write end open, a read from a child that wrote nothing would block
  // forever instead of reporting end of file.
  close(p[1]);
  char buf[16] = {};
  EXPECT_EQ(read(p[0], buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "hello\n");
  int ws;
  // Reaps the child, which would otherwise remain as a zombie.
  waitpid(pid, &ws, 0);
  close(p[0]);

  char* bad[] = {const_cast<char*>("/nonexistent/prog"), nullptr};
  // A program that cannot be started is reported twice, by the return value and through status,
  // instead of appearing as a child that exits early.
  EXPECT_EQ(forkExec(&status, "/nonexistent/prog", bad, nullptr, -1, fds, 3, -1, -1, 0, &pid),
            ENOENT);
  EXPECT_EQ(status, ENOENT);
  close(devnull);
}

}  // namespace
