// qrelsimd: the simulated host daemon.  Serves the platform seam's requests
// on a UNIX socket (one connection per opened device, plus one-shot
// connections for hypervisor calls and control commands), and with
// --tcp-port the library's socket channel on 127.0.0.1.  With --vsock
// CID:PORT it is also the VM-socket peer at that address: the seam asks for
// the connection over the UNIX socket, which then carries the stream.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/LibrarySocketPeer.h"
#include "model/SimHost.h"
#include "platform/Wire.h"

namespace {

// Global because a signal handler receives no context argument. main may replace it with the
// --socket value before the handlers are installed; that pointer refers to argv, which lasts as
// long as the process.
const char* g_socketPath = Platform::kSimSocketPath;

// Limited to unlink and _exit because both may be called from a signal handler. _exit skips
// destructors, so detached threads never see the host destroyed under them.
void onSignal(int) {
  ::unlink(g_socketPath);
  ::_exit(0);
}

// Runs on its own detached thread and owns fd, closing it on each way out. Frames are handled
// strictly one request, one reply.
void serveConnection(Sim::SimHost& host, int fd, int listenFd) {
  using namespace Platform::Wire;
  // Connection state: a device request works only after a successful open on this same connection.
  // A later open that fails leaves the earlier path in force.
  std::string openedPath;
  std::vector<uint8_t> frame;
  while (readFrame(fd, frame)) {
    try {
      Reader r(frame);
      Writer w;
      switch (r.u8()) {
        case kOpen: {
          std::string path = r.str();
          int flags = static_cast<int>(r.u32());
          int err = host.openDevice(path, flags);
          if (err == 0) openedPath = path;
          w.u32(static_cast<uint32_t>(err));
          break;
        }
        case kRequest: {
          Platform::DeviceCall call = getDeviceCall(r);
          // A request without an open device is answered like an ordinary failed call, with -1 and
          // EBADF, and the connection stays up.
          if (openedPath.empty()) {
            call.result = -1;
            call.error = EBADF;
          } else {
            host.deviceRequest(openedPath, call);
          }
          putDeviceCall(w, call);
          break;
        }
        case kHypervisor: {
          Platform::HvCall call = getHvCall(r);
          std::vector<size_t> sizes;
          // Taken before the call because the host may resize the argument buffers while
          // answering.
          for (const auto& a : call.args) sizes.push_back(a.data.size());
          host.hypervisorCall(call);
          for (size_t i = 0; i < call.args.size() && i < sizes.size(); ++i) {
            // Restores the sent length both ways: if 48 bytes came in and the host left 60, 48 go
            // back; if it left 16, the buffer is padded to 48.
            call.args[i].data.resize(sizes[i]);  // never more than was sent
          }
          putHvCall(w, call);
          break;
        }
        case kVmSocket: {
          const uint32_t contextId = r.u32();
          const uint32_t port = r.u32();
          // The reply must go out first, since the same descriptor then stops carrying frames. A
          // refused connection gets its error number and is closed too.
          const int err = host.acceptVmSocket(contextId, port);
          w.u32(static_cast<uint32_t>(err));
          // Accepted, the connection is the library's socket stream from here on.
          if (writeFrame(fd, w.data()) && err == 0) Sim::serveLibrarySocket(host, fd);
          ::close(fd);
          return;
        }
        case kControl: {
          uint32_t n = r.u32();
          // Checked before the loop so that a corrupt count cannot drive it; 64 arguments still
          // pass.
          if (n > 64) throw WireError("too many arguments");
          std::vector<std::string> args;
          for (uint32_t i = 0; i < n; ++i) args.push_back(r.str());
          std::string out;
          int rc = host.control(args, out);
          w.u32(static_cast<uint32_t>(rc));
          w.str(out);
          break;
        }
        default:
          // Caught below, so an unknown message gets no reply and ends the connection.
          throw WireError("unknown message");
      }
      // The reply precedes the stop check so that the client asking for the stop still gets its
      // answer. SIGPIPE is ignored in main, so a vanished client shows up as a failed write.
      if (!writeFrame(fd, w.data())) break;
      if (host.stopRequested()) {
        ::unlink(g_socketPath);
        ::shutdown(listenFd, SHUT_RDWR);
        ::_exit(0);
      }
    } catch (const WireError& e) {
      // A malformed frame costs only its own connection; the daemon goes on.
      std::fprintf(stderr, "qrelsimd: dropping connection: %s\n", e.what());
      break;
    }
  }
  ::close(fd);
}

// Returns 2 for main to pass on, apart from the 1 used for other startup failures.
int usage() {
  std::fprintf(stderr,
               "usage: qrelsimd [--socket PATH] [--host FILE] [--tcp-port N] [--vsock CID:PORT]\n");
  return 2;
}

// One whole decimal number of at most 32 bits.
bool parseU32(const std::string& text, uint32_t* out) {
  // Digits only, so signs and spaces are refused. Ten characters give at most 9999999999, which
  // fits 64 bits, so stoull cannot throw; the next check then refuses 4294967296 and up.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long value = std::stoull(text);
  if (value > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

// CID:PORT, both decimal.
bool parseVmSocketAddress(const std::string& text, uint32_t* contextId, uint32_t* port) {
  // "3:1024" gives 3 and 1024. A second colon falls into the port text and fails the digit check.
  // On false, contextId may already be written.
  const size_t colon = text.find(':');
  return colon != std::string::npos && parseU32(text.substr(0, colon), contextId) &&
         parseU32(text.substr(colon + 1), port);
}

// Listens on 127.0.0.1:port (0 picks a free port) and serves each
// connection as the socket channel's peer.  Returns the port, or -1.
int startTcpPeer(Sim::SimHost& host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof addr;
  // getsockname overwrites addr with the bound address, which is how the port the kernel picked
  // for 0 becomes known.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  // host is captured by reference and must outlive this detached thread; fd is copied because the
  // local goes away on return.
  std::thread([&host, fd] {
    for (;;) {
      int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // One thread per connection, so a long-lived stream does not hold up the next accept.
      std::thread([&host, conn] {
        Sim::serveLibrarySocket(host, conn);
        ::close(conn);
      }).detach();
    }
  }).detach();
  return ntohs(addr.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
  std::string hostFile;
  // -1 means no TCP channel, because 0 is a valid request for a free port.
  int tcpPort = -1;
  std::vector<std::pair<uint32_t, uint32_t>> vmSocketPeers;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--socket" && i + 1 < argc) {
      g_socketPath = argv[++i];
    } else if (a == "--host" && i + 1 < argc) {
      hostFile = argv[++i];
    } else if (a == "--tcp-port" && i + 1 < argc) {
      char* end = nullptr;
      long value = std::strtol(argv[++i], &end, 10);
      // The empty text needs its own test: strtol would return 0 with end at the terminator, which
      // would pass as port 0.
      if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 65535) return usage();
      tcpPort = static_cast<int>(value);
    } else if (a == "--vsock" && i + 1 < argc) {
      uint32_t contextId = 0, port = 0;
      if (!parseVmSocketAddress(argv[++i], &contextId, &port)) return usage();
      vmSocketPeers.emplace_back(contextId, port);
    } else {
      return usage();
    }
  }

  Sim::SimHost host;
  // Registered before a socket exists, so no client can meet a host without its VM-socket
  // addresses.
  for (const auto& [contextId, port] : vmSocketPeers) host.listenVmSocket(contextId, port);
  if (!hostFile.empty()) {
    std::ifstream in(hostFile);
    if (!in) {
      std::fprintf(stderr, "qrelsimd: cannot read %s: %s\n", hostFile.c_str(),
                   std::strerror(errno));
      return 1;
    }
    try {
      host.load(nlohmann::json::parse(in));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qrelsimd: %s: %s\n", hostFile.c_str(), e.what());
      return 1;
    }
  }

  std::string dir(g_socketPath);
  dir = dir.substr(0, dir.rfind('/'));
  // Creates one level only; parents must exist. An existing directory makes mkdir fail harmlessly.
  // The unlink clears a socket file left by an earlier run, which would make bind fail.
  if (!dir.empty()) ::mkdir(dir.c_str(), 0755);
  ::unlink(g_socketPath);

  int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The strict length check leaves room for the terminator that strcpy writes into sun_path.
  if (listenFd < 0 || std::strlen(g_socketPath) >= sizeof addr.sun_path) {
    std::fprintf(stderr, "qrelsimd: cannot create socket\n");
    return 1;
  }
  std::strcpy(addr.sun_path, g_socketPath);
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd, 64) != 0) {
    std::fprintf(stderr, "qrelsimd: cannot listen on %s: %s\n", g_socketPath, std::strerror(errno));
    return 1;
  }
  if (tcpPort >= 0) {
    int bound = startTcpPeer(host, tcpPort);
    if (bound < 0) {
      std::fprintf(stderr, "qrelsimd: cannot listen on 127.0.0.1:%d: %s\n", tcpPort,
                   std::strerror(errno));
      return 1;
    }
    if (tcpPort == 0) std::printf("qrelsimd: tcp port %d\n", bound);
    // Needed when stdout is a pipe: the text would stay buffered, and the _exit paths do not flush
    // it.
    std::fflush(stdout);
  }
  ::signal(SIGTERM, onSignal);
  ::signal(SIGINT, onSignal);
  ::signal(SIGPIPE, SIG_IGN);

  for (;;) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // std::ref is needed because std::thread copies its arguments, and all connections must share
    // one host.
    std::thread(serveConnection, std::ref(host), fd, listenFd).detach();
  }
  ::unlink(g_socketPath);
  return 0;
}
