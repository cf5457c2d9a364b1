// Runs part of a test as another user (uid and gid 65534), in a child
// process: what a save does where the files are not its own.  Needs root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "qrelfwlib/support/LogCapture.h"
#include "support/QrelFWFileDescriptor.h"

namespace QrelFirewall::testing {

inline constexpr uid_t kAnotherUser = 65534;

struct AnotherUsersRun {
  bool ran = false;     // the child became that user and ended
  bool result = false;  // what the action returned
  std::string log;      // the library's log lines in the child, in order
};

inline bool canActAsAnotherUser() {
  return ::geteuid() == 0;
}

inline AnotherUsersRun runAsAnotherUser(const std::function<bool()>& action) {
  AnotherUsersRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    ::close(out[0]);
    if (::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0) ::_exit(2);
    std::string text;
    {
      LogCapture log;
      const bool result = action();
      for (const std::string& line : log.lines()) text += line;
      text.insert(0, 1, result ? '1' : '0');
    }
    ::_exit(WriteAll(out[1], text.data(), text.size()) ? 0 : 3);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
  if (run.ran) {
    run.result = text[0] == '1';
    run.log = text.substr(1);
  }
  return run;
}

}  // namespace QrelFirewall::testing
