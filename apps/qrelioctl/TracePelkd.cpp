// tracepelkd: schedule the daemon's tracing, or send it one trace command
// and copy its answer to standard output.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "LogLevelOptions.h"
#include "NumberOption.h"
#include "Options.h"
#include "TraceCommands.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Trace pelkd process.\n\n"
    "Usage: %s %s <options>\n"
    "    -h          : this help message\n"
    "    -e          : enable tracing pelkd\n"
    "    -q          : disable tracing pelkd\n"
    "    -s          : tracing status\n"
    "    -c <string> : execute a trace command. for list of available\n"
    "                  commands, try '-c help'\n"
    "    -o          : turn on a trace feature\n"
    "    -v<number>  : verbose log level for log commands\n"
    "    -m <string> : verbose log component name or id\n";

constexpr const char* kTraceSocket = "/var/run/ostrel/pelkd_trace";
constexpr const char* kTraceMarker = "/etc/ostrel/pelkd/enable_trace";
// The level is sent as one digit character, so 9 is the highest that fits.
constexpr int kMaxLevel = 9;

OptionVerdict EnableTrace() {
  // O_EXCL makes creation fail when the marker already exists, so a second -e before the marker is
  // gone reports an error. The file stays empty; its presence is all that is set here.
  const int fd = ::open(kTraceMarker, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "ERROR: failed to enable trace: %s\n", std::strerror(errno));
    return OptionVerdict::Failed;
  }
  ::close(fd);
  std::printf("pelkd trace is scheduled to start shortly. please check pelkd.log to confirm.\n");
  return OptionVerdict::Finished;
}

// Opens one connection for one message and closes it on each path once the socket exists. The
// result is the command's exit status.
int SendTrace(const TraceMessage& message) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::fprintf(stderr, "ERROR: failed to open trace ctrl socket: %s\n", std::strerror(errno));
    return 1;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address was zeroed and the copy stops one byte short of the field, so the path stays
  // terminated.
  std::strncpy(addr.sun_path, kTraceSocket, sizeof addr.sun_path - 1);
  // Counts the two bytes of the family field and the path without its terminating zero: 27
  // characters give 29.
  const socklen_t length = static_cast<socklen_t>(std::strlen(kTraceSocket) + 2);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    std::fprintf(stderr, "ERROR: failed to connect trace ctrl socket: %s\n", std::strerror(errno));
    ::close(fd);
    return 1;
  }
  const int status = ExchangeTrace(fd, message);
  ::close(fd);
  return status;
}

}  // namespace

// A closed peer must show as a failed send, never end the process.
int ExchangeTrace(int fd, const TraceMessage& message) {
  // A short count is treated like an error, since the daemon would otherwise get only part of the
  // message.
  if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(message.size())) {
    std::fprintf(stderr, "ERROR: failed to send trace ctrl command: %s\n", std::strerror(errno));
    return 1;
  }
  // What arrived before a failure stays printed, but the answer is not
  // whole: the command fails.
  char piece[1024];
  for (;;) {
    // The answer has no length of its own here; a receive of 0, the peer's close, is what marks
    // its end.
    const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      // The flush may change errno, so it is saved first. Flushing puts the partial answer out
      // ahead of the error line.
      const int error = errno;
      std::fflush(stdout);
      std::fprintf(stderr, "ERROR: failed to receive data: %s\n", std::strerror(error));
      return 1;
    }
    if (std::fwrite(piece, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) {
      std::fprintf(stderr, "ERROR: failed to print data: %d\n", std::ferror(stdout));
      return 1;
    }
  }
}

namespace {

// Options only record choices, except -e, which acts as soon as it is met; the message is sent
// after the loop. Of several -c, -q and -s, the last one decides the command.
int TracePelkd(const Command& row, int argc, char** argv) {
  bool chosen = false, feature = false;
  std::optional<char> command;
  long level = 0;
  // The value sent with D when no -m is given.
  uint32_t component = 255;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'c':
        chosen = true;
        command = FindTraceCommand(value);
        // The choice still counts as made, so an unknown name or a help request gets the list and
        // not the "missing trace command" error as well. Parsing goes on, and a later -s can still
        // replace the empty command.
        if (!command) {
          if (std::strcmp(value, "?") != 0 && strcasecmp(value, "help") != 0)
            std::fprintf(stderr, "ERROR: invalid trace command `%s'.\n", value);
          PrintTraceCommands();
        }
        return OptionVerdict::Taken;
      case 'e':
        return EnableTrace();
      case 'q':
      case 's':
        chosen = true;
        command = option == 'q' ? 'B' : 'A';
        return OptionVerdict::Taken;
      case 'o':
        feature = true;
        return OptionVerdict::Taken;
      case 'v':
        // A bare -v adds one and -v with a number sets the level: -v -v gives 2, -v5 -v gives 6.
        if (value == nullptr) {
          ++level;
        } else {
          long long number = 0;
          // The wide upper bound lets a number such as 12 parse, so that the limit below, shared
          // with the counted form, refuses it.
          if (!ParseInteger(value, 10, 0, INT_MAX, &number)) {
            std::fprintf(stderr, "ERROR: invalid log level %s\n", value);
            return OptionVerdict::Failed;
          }
          level = static_cast<long>(number);
        }
        if (level > kMaxLevel) {
          std::fprintf(stderr, "ERROR: invalid log level %ld\n", level);
          return OptionVerdict::Failed;
        }
        return OptionVerdict::Taken;
      case 'm':
        return TakeLogComponent(value, &component);
    }
    return OptionVerdict::Refused;
  });
  // A result from the option loop is the exit status, and nothing is sent.
  if (early) return *early;
  if (!chosen) {
    std::fprintf(stderr, "ERROR: missing trace command\n");
    return options.refuse();
  }
  // Reached after a help request or an unknown name; the list is already printed.
  if (!command) return 1;
  // Level, component and feature are passed whatever the command is; the builder uses only those
  // its code needs, so -o with C changes nothing.
  return SendTrace(BuildTraceMessage(*command, static_cast<int>(level), component, feature));
}

}  // namespace

// The double colon makes the value of -v optional, which is why the handler must expect a null
// value there.
constinit const Command kTracePelkdRow = {
    .name = "tracepelkd",
    .help = "trace pelkd",
    .usage = kUsage,
    .optstring = "heqsc:v::m:o",
    .kind = TracePelkd,
};

}  // namespace Qrelioctl
