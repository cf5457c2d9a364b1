// The platform seam.
//
// Everything the firewall tool needs from the host platform goes through the
// few calls declared here: the firewall and filter-table devices, the
// hypervisor system calls, the platform's fork-exec, and the VM-socket device
// with its connections.  The system's own code never calls open/ioctl/close
// on a device directly.
//
// Backends are chosen per open and per hypervisor call, in this order:
//   1. native: the device path is a character device, so it is opened and
//      driven with the real open/ioctl/close.  Hypervisor calls have no
//      native backend on this build and fail with ENOSYS.
//   2. simulated: the simulated host's socket exists at kSimSocketPath and
//      every call is forwarded to it.
//   3. neither: open fails with ENOENT, as on a host without the module, and
//      hypervisor calls with ENOSYS.
// A unit test may install an in-process host (`installHost`); while one is
// installed it answers every call, ahead of the machine's own devices.  A
// descriptor stays with the backend that opened it.
//
// A hosted device never touches the caller's memory.  For each device
// request the seam knows the data block's length and every buffer the block
// points to (RequestTable), sends copies, and copies back what the host wrote,
// never more than each length.  Pointer fields in the block keep the caller's
// values whatever the host answers.  An answer of another shape than the
// request (a header, block or buffer resized, buffers added or dropped) or
// a host that goes away mid-request fails the request with EIO.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

inline constexpr const char* kSimSocketPath = "/run/qrelsim/qrelsimd.sock";

// ---- devices -------------------------------------------------------------

// Returns a descriptor, or -1 with errno set.
int deviceOpen(const char* path, int flags);
// Returns the request's result (>= 0), or -1 with errno set.
int deviceRequest(int fd, unsigned long request, void* arg);
// Returns 0, or -1 with errno set.
int deviceClose(int fd);

// ---- hypervisor system calls ---------------------------------------------

// One argument of a hypervisor call.  Values travel as they are; buffers are
// copied to the host (In, InOut) and back (Out, InOut), never more than len.
struct HvArg {
  enum Kind : uint8_t { Value = 0, In = 1, Out = 2, InOut = 3 };
  Kind kind = Value;
  uint64_t value = 0;
  void* ptr = nullptr;
  uint32_t len = 0;

  static HvArg val(uint64_t v) { return {Value, v, nullptr, 0}; }
  static HvArg in(const void* p, uint32_t n) { return {In, 0, const_cast<void*>(p), n}; }
  static HvArg out(void* p, uint32_t n) { return {Out, 0, p, n}; }
  static HvArg inout(void* p, uint32_t n) { return {InOut, 0, p, n}; }
};

// The call's status (0 on success) and, when non-zero, the error number the
// kernel reported; the caller stores it in errno.  Where no hypervisor exists
// the status is 0xFFFFFFFF and the error ENOSYS.
struct HvResult {
  uint32_t status = 0;
  int error = 0;
};

HvResult hypervisorCall(uint32_t call, HvArg* args, size_t nargs);

// ---- processes -----------------------------------------------------------

// Starts `path` with `argv`, the environment `envp` (none when null) and
// fds[0..2] as the child's standard input, output and error.  The arguments
// named reserved* are the platform's own and are passed through unused.
// *launchStatus is 0 when the child started, else the error number of the
// failed start; the result is the same value.
int forkExec(int* launchStatus, const char* path, char* const argv[], char* const envp[],
             int reserved1, const int* fds, int nfds, int reserved2, int reserved3, int reserved4,
             pid_t* childPid);

// ---- VM sockets ------------------------------------------------------------

// Where a VM-socket connection failed: the call ("socket", "setsockopt" or
// "connect"), its error number, and the descriptor it ran on (-1 for
// "socket"), already closed.
struct VmSocketFailure {
  const char* call = "socket";
  int error = 0;
  int fd = -1;
};

// A stream socket of the VM-socket address family `family`, its buffers
// sized to `bufferSize`, connected to (contextId, port).  Returns the
// descriptor, or -1 with errno and *failure set.  The connection goes where
// the VM-socket device is answered: the machine's own sockets when the
// device is a character device, else the simulated host's VM-socket peer.
int vmSocketConnect(int family, uint32_t contextId, uint32_t port, uint64_t bufferSize,
                    VmSocketFailure* failure);

// ---- the hosted side -------------------------------------------------------

// One device request as it travels to a host: copies of the header (empty for
// devices whose argument is the block itself), the data block and each buffer
// the block points to, each sized to its length.  The host answers by
// rewriting them in place (never resizing: a resized answer is refused) and
// setting result and error.
struct DeviceCall {
  uint32_t request = 0;
  std::vector<uint8_t> header;
  std::vector<uint8_t> block;
  std::vector<std::vector<uint8_t>> buffers;
  bool hasBlock = false;
  int32_t result = 0;
  int32_t error = 0;
};

struct HvWireArg {
  uint8_t kind = HvArg::Value;
  uint64_t value = 0;
  std::vector<uint8_t> data;
};

struct HvCall {
  uint32_t call = 0;
  std::vector<HvWireArg> args;
  uint32_t status = 0;
  int32_t error = 0;
};

// What a simulated host provides.  The simulated host daemon implements it
// over its kernel model; unit tests install one in-process.
class Host {
 public:
  virtual ~Host() = default;
  // 0 when the device exists, else an error number.
  virtual int openDevice(const std::string& path, int flags) = 0;
  virtual void deviceRequest(const std::string& path, DeviceCall& call) = 0;
  virtual void hypervisorCall(HvCall& call) = 0;
  // A VM-socket connection to (contextId, port): 0 with *fd the caller's
  // end of the stream, else the error number of the refused connection.
  virtual int connectVmSocket(uint32_t /*contextId*/, uint32_t /*port*/, int* /*fd*/) {
    return ECONNREFUSED;
  }
};

// Installs (or, with null, removes) an in-process host, which then answers
// every call.  A device it opened fails its requests with EIO once it is
// removed.
void installHost(Host* host);

}  // namespace Platform
