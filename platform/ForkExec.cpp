// Stand-in for the platform's fork-exec: starts a program with three given
// descriptors as its standard input, output and error and nothing else open.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

namespace Platform {

int forkExec(int* launchStatus, const char* path, char* const argv[], char* const envp[],
             int /*reserved1*/, const int* fds, int nfds, int /*reserved2*/, int /*reserved3*/,
             int /*reserved4*/, pid_t* childPid) {
  auto fail = [&](int err) {
    if (launchStatus) *launchStatus = err;
    return err;
  };
  if (path == nullptr || argv == nullptr || fds == nullptr || nfds != 3) return fail(EINVAL);

  // The child reports a failed exec through a close-on-exec pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(errno);

  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(err);
  }
  if (pid == 0) {
    // Move the three descriptors out of the way first, so none is clobbered
    // by dup2 onto 0..2.
    int moved[3];
    for (int i = 0; i < 3; ++i) {
      moved[i] = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
      if (moved[i] < 0) {
        int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (::dup2(moved[i], i) < 0) {
        int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
      }
    }
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < maxFd && fd < 65536; ++fd) {
      if (fd != report[1]) ::close(static_cast<int>(fd));
    }
    ::signal(SIGPIPE, SIG_DFL);
    static char* const emptyEnv[] = {nullptr};
    ::execve(path, argv, envp ? envp : emptyEnv);
    int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }

  ::close(report[1]);
  int childErr = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    int status;
    ::waitpid(pid, &status, 0);
    return fail(childErr);
  }
  if (childPid) *childPid = pid;
  if (launchStatus) *launchStatus = 0;
  return 0;
}

}  // namespace Platform
