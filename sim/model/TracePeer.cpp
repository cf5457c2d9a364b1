/*
 * Lets a control command put a scripted server on the trace socket and read back what a client
 * sent. runTraceControl turns the mode word into start, stop or received on one shared TracePeer,
 * whose thread serves connections one after another. The mutex guards what that thread and the
 * control side share, but thread_ lies outside it, so start and stop must not overlap.
 */
#include "TracePeer.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "HexDump.h"

namespace Sim {

namespace {

constexpr const char* kTraceDir = "/run/ostrel";
constexpr const char* kTracePath = "/run/ostrel/pelkd_trace";
constexpr size_t kMessageSize = 260;

enum class Mode { Answer, CloseUnread, ResetMidAnswer };

class TracePeer {
 public:
  // Replaces whatever socket there was; `listen` false leaves a bound
  // socket that nobody listens on.
  bool start(Mode mode, std::string answer, bool listen, std::string& error) {
    // The old thread must be joined before thread_ is assigned again: assigning over a joinable
    // std::thread ends the process.
    stop();
    ::mkdir(kTraceDir, 0755);
    ::unlink(kTracePath);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, kTracePath, sizeof addr.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (listen && ::listen(fd, 4) != 0)) {
      error = std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    listenFd_ = fd;
    mode_ = mode;
    answer_ = std::move(answer);
    if (listen) thread_ = std::thread([this, fd] { serve(fd); });
    return true;
  }

  // The order matters: shutdown wakes the blocked accept, the join waits for the thread to leave,
  // and the descriptor is closed last so its number cannot be reused while the thread still holds
  // it. The lock is dropped before the join because handle takes it too.
  void stop() {
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd = listenFd_;
      listenFd_ = -1;
    }
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd >= 0) ::close(fd);
    ::unlink(kTracePath);
  }

  // The last message outlives stop and start; false means none has been taken yet.
  bool received(std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out = received_;
    return have_;
  }

 private:
  void serve(int listenFd) {
    for (;;) {
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;
      }
      handle(fd);
      ::close(fd);
    }
  }

  void handle(int fd) {
    Mode mode;
    std::string answer;
    {
      // Copied so that no lock is held during the socket calls.
      std::lock_guard<std::mutex> lock(mutex_);
      mode = mode_;
      answer = answer_;
    }
    if (mode == Mode::CloseUnread) return;
    std::vector<uint8_t> message(kMessageSize);
    size_t got = 0;
    if (mode == Mode::ResetMidAnswer) {
      // A reset needs the client's message still unread when the peer
      // closes: only peek at it, until all of it is there.
      for (int tries = 0; tries < 400 && got < message.size(); ++tries) {
        // A peek starts again at the first unread byte, so got is replaced rather than added to.
        // 400 tries with 5 ms pauses give a slow client about 2 seconds.
        ssize_t n = ::recv(fd, message.data(), message.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) break;
        if (n > 0) got = static_cast<size_t>(n);
        if (got < message.size()) ::usleep(5000);
      }
    } else {
      while (got < message.size()) {
        ssize_t n = ::recv(fd, message.data() + got, message.size() - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
    }
    message.resize(got);
    {
      // Stored before the answer is sent, so a client that has its answer can count on finding the
      // message here.
      std::lock_guard<std::mutex> lock(mutex_);
      received_ = message;
      have_ = true;
    }
    // A reset cuts a 101-byte answer after 50 bytes.
    const size_t length = mode == Mode::ResetMidAnswer ? answer.size() / 2 : answer.size();
    size_t sent = 0;
    while (sent < length) {
      // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE, which by default
      // would kill the process.
      ssize_t n = ::send(fd, answer.data() + sent, length - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  }

  std::mutex mutex_;
  int listenFd_ = -1;
  Mode mode_ = Mode::Answer;
  std::string answer_;
  std::thread thread_;
  std::vector<uint8_t> received_;
  bool have_ = false;
};

TracePeer& Peer() {
  static TracePeer* peer = new TracePeer;  // lives until the daemon exits
  return *peer;
}

int Refuse(std::string& out, const std::string& why) {
  out = "qrelsim: trace: " + why + "\n";
  return 2;
}

}  // namespace

int runTraceControl(const std::vector<std::string>& args, std::string& out) {
  if (args.size() < 2) return Refuse(out, "missing mode");
  const std::string& mode = args[1];
  if (mode == "received") {
    std::vector<uint8_t> bytes;
    if (!Peer().received(bytes)) {
      out = "qrelsim: no trace message received\n";
      return 1;
    }
    std::ostringstream text;
    hexDump(text, "message", bytes);
    out = text.str();
    return 0;
  }
  if (mode == "off") {
    Peer().stop();
    return 0;
  }
  std::string answer;
  // The file is read before the old socket is touched, so an unreadable file leaves the running
  // peer as it was.
  if (args.size() > 2) {
    std::ifstream in(args[2], std::ios::binary);
    if (!in) return Refuse(out, "cannot read " + args[2]);
    answer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string error;
  bool started = false;
  if (mode == "answer") {
    started = Peer().start(Mode::Answer, answer, true, error);
  } else if (mode == "reset") {
    started = Peer().start(Mode::ResetMidAnswer, answer, true, error);
  } else if (mode == "close") {
    started = Peer().start(Mode::CloseUnread, answer, true, error);
  } else if (mode == "nolisten") {
    // The path exists but nothing listens, so a client's connect is refused.
    started = Peer().start(Mode::Answer, answer, false, error);
  } else {
    return Refuse(out, "unknown mode " + mode);
  }
  if (!started) {
    out = "qrelsim: trace: cannot listen: " + error + "\n";
    return 1;
  }
  return 0;
}

}  // namespace Sim
