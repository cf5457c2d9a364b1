// qrelsim: the simulated host's control tool.
//
//   qrelsim wait [SECONDS]           wait until the daemon answers
//   qrelsim load FILE                replace the host state from a description
//   qrelsim show                     print the state as JSON
//   qrelsim fault [--device D] [--opcode O] [--nth K] N KIND [VALUE] [TIMES]
//                                    the next TIMES requests N get the fault (D: qrel,
//                                    portsift, vsock, hv; O: a request-15 opcode;
//                                    K: from the K-th matching request on)
//   qrelsim faults | clear-faults    list or drop pending faults
//   qrelsim received [--device D] N  hex dump of the last request N received
//                                    (D hv: the arguments of the last call N)
//   qrelsim journal                  every request and call since the last load
//   qrelsim port-journal [PORT]      request 15's commands under their ports
//   qrelsim trace MODE [FILE]        the trace daemon's stand-in (see README.md)
//   qrelsim stop                     stop the daemon
//   qrelsim help | -h                this usage
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Wire.h"

using namespace Platform::Wire;

namespace {

const char* g_socketPath = Platform::kSimSocketPath;

const char kUsage[] =
    "usage: qrelsim [--socket PATH] COMMAND\n"
    "  wait [SECONDS]                 wait until the simulated host answers (default 5)\n"
    "  load FILE                      replace the host state from a host description\n"
    "  show                           print the state as JSON\n"
    "  fault [--device D] [--opcode O] [--nth K] N KIND [VALUE] [TIMES]\n"
    "                                 the next TIMES requests N on device D (qrel, portsift,\n"
    "                                 vsock, hv) get the fault: errno E, status S, count N,\n"
    "                                 nonul, badstate or cmdstatus S; with O only request 15's\n"
    "                                 messages of opcode O; with K from the K-th match on\n"
    "  faults | clear-faults          list or drop pending faults\n"
    "  flows FILTER JSON              replace a filter's flows with a JSON list of flows\n"
    "  received [--device D] N        hex dump of the last request (or hv call) N received\n"
    "  journal                        every request and call received since the last load\n"
    "  port-journal [PORT]            request 15's commands per port: opcode, name, status\n"
    "  trace MODE [FILE]              the trace daemon's socket: answer, reset, close, nolisten, "
    "off\n"
    "  trace received                 hex dump of the last trace control message\n"
    "  stop                           stop the simulated host\n"
    "  help                           this text\n";

int runControl(const std::vector<std::string>& args) {
  int fd = connectSim(g_socketPath);
  if (fd < 0) {
    std::fprintf(stderr, "qrelsim: simulated host not running at %s: %s\n", g_socketPath,
                 std::strerror(errno));
    return 1;
  }
  Writer w;
  w.u8(kControl);
  w.u32(static_cast<uint32_t>(args.size()));
  for (const auto& a : args) w.str(a);
  std::vector<uint8_t> reply;
  bool ok = writeFrame(fd, w.data()) && readFrame(fd, reply);
  ::close(fd);
  if (!ok) {
    // "stop" ends the daemon; a missing answer is then expected.
    if (!args.empty() && args[0] == "stop") return 0;
    std::fprintf(stderr, "qrelsim: no answer from the simulated host\n");
    return 1;
  }
  try {
    Reader r(reply);
    int rc = static_cast<int>(r.u32());
    std::string out = r.str();
    std::fputs(out.c_str(), rc == 0 ? stdout : stderr);
    return rc;
  } catch (const WireError&) {
    std::fprintf(stderr, "qrelsim: malformed answer\n");
    return 1;
  }
}

int waitForDaemon(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int fd = connectSim(g_socketPath);
    if (fd >= 0) {
      ::close(fd);
      return 0;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "qrelsim: simulated host did not start\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--socket") {
    g_socketPath = argv[2];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args[0] == "help" || args[0] == "-h" || args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "wait") return waitForDaemon(args.size() > 1 ? std::atof(args[1].c_str()) : 5.0);
  if (args[0] == "load") {
    if (args.size() != 2) {
      std::fprintf(stderr, "usage: qrelsim load FILE\n");
      return 2;
    }
    std::ifstream in(args[1]);
    if (!in) {
      std::fprintf(stderr, "qrelsim: cannot read %s\n", args[1].c_str());
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    args[1] = text.str();
  }
  return runControl(args);
}
