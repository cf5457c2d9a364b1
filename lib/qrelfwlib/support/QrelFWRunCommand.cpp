// Running a helper program with its standard streams on pipes.
//
// The child's input is written and its output and error are read as they
// become ready (one poll loop), so a child that fills its error pipe, or
// does not read its input, cannot block the exchange.  Output beyond the
// caller's capacities is read and dropped, so the child never waits on a full
// pipe.  SIGPIPE from a child that closed its input early is kept from the
// process.
#include "support/QrelFWRunCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/Platform.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWRunCommandStatus.h"

namespace QrelFirewall {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A write that turns a closed reader into EPIPE without a SIGPIPE.
ssize_t writeNoSigpipe(int fd, const void* data, size_t size) {
  sigset_t pipeSet, oldSet, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE);
  ssize_t n = ::write(fd, data, size);
  int saved = errno;
  if (n < 0 && saved == EPIPE && !wasPending) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  errno = saved;
  return n;
}

// One readable pipe and where its bytes go.
struct Sink {
  int fd = -1;
  char* buffer = nullptr;
  int capacity = 0;
  int count = 0;
  int piece = 4096;

  void readSome() {
    char scratch[256];
    char* target = scratch;
    size_t room = sizeof scratch;
    if (buffer && count < capacity) {
      target = buffer + count;
      room = static_cast<size_t>(std::min(capacity - count, piece));
    }
    ssize_t n = ::read(fd, target, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      closeFd(fd);
      return;
    }
    if (target != scratch) count += static_cast<int>(n);
  }
};

}  // namespace

bool RunCommandWithStatus(const char* path, char* const argv[], char* outBuffer, int* outLength,
                          char* errBuffer, int* errLength, const void* inputData,
                          uint32_t inputLength, int* exitStatus) {
  errno = 0;
  if (exitStatus) *exitStatus = -1;
  int errPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    Log(LOG_ERR, "[ERROR] Failed to create stderr pipe: %d\n\n", errno);
    return false;
  }
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    Log(LOG_ERR, "[ERROR] Failed to create stdout pipe: %d\n\n", errno);
    closeFd(errPipe[0]);
    closeFd(errPipe[1]);
    return false;
  }
  if (::pipe2(inPipe, O_CLOEXEC) != 0) {
    Log(LOG_ERR, "[ERROR] Failed to create stdin pipe: %d\n\n", errno);
    for (int* fd : {&errPipe[0], &errPipe[1], &outPipe[0], &outPipe[1]}) closeFd(*fd);
    return false;
  }

  if (LogLevel(FW_LOG_UTIL) > 0 && argv) {
    for (int i = 0; i < 10 && argv[i]; ++i)
      Log(LOG_DEBUG, "[DEBUG(%s)] %s: args[%d](%s)\n", LogName(FW_LOG_UTIL), "RunCommand", i,
          argv[i]);
  }

  int childFds[3] = {inPipe[0], outPipe[1], errPipe[1]};
  int status = 0;
  pid_t pid = -1;
  Platform::forkExec(&status, path, argv, nullptr, -1, childFds, 3, -1, -1, 0, &pid);
  if (status != 0) {
    Log(LOG_ERR, "[ERROR] Failed to fork child process (%s), status: %d\n\n", path ? path : "",
        status);
    for (int* fd : {&errPipe[0], &errPipe[1], &outPipe[0], &outPipe[1], &inPipe[0], &inPipe[1]})
      closeFd(*fd);
    return false;
  }
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  if (LogLevel(FW_LOG_UTIL) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Forked child %s: %d\n\n", LogName(FW_LOG_UTIL), path,
        static_cast<int>(pid));

  const char* input = static_cast<const char*>(inputData);
  size_t inputLeft = input ? inputLength : 0;
  int inFd = inPipe[1];
  if (inputLeft == 0) {
    closeFd(inFd);  // the child sees end of input at once
  } else {
    ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
  }

  Sink out;
  out.fd = outPipe[0];
  if (outBuffer && outLength) {
    out.buffer = outBuffer;
    out.capacity = std::max(*outLength, 0);
  }
  Sink err;
  err.fd = errPipe[0];
  if (errBuffer && errLength) {
    err.buffer = errBuffer;
    err.capacity = std::max(*errLength, 0);
  }

  while (out.fd >= 0 || err.fd >= 0 || inFd >= 0) {
    pollfd fds[3];
    nfds_t n = 0;
    int outAt = -1, errAt = -1, inAt = -1;
    if (out.fd >= 0) {
      outAt = static_cast<int>(n);
      fds[n++] = {out.fd, POLLIN, 0};
    }
    if (err.fd >= 0) {
      errAt = static_cast<int>(n);
      fds[n++] = {err.fd, POLLIN, 0};
    }
    if (inFd >= 0) {
      inAt = static_cast<int>(n);
      fds[n++] = {inFd, POLLOUT, 0};
    }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (outAt >= 0 && fds[outAt].revents) out.readSome();
    if (errAt >= 0 && fds[errAt].revents) err.readSome();
    if (inAt >= 0 && fds[inAt].revents) {
      if (fds[inAt].revents & (POLLERR | POLLHUP)) {
        closeFd(inFd);  // the child closed its input: the rest is not wanted
      } else {
        ssize_t w = writeNoSigpipe(inFd, input, inputLeft);
        if (w > 0) {
          input += w;
          inputLeft -= static_cast<size_t>(w);
          if (inputLeft == 0) closeFd(inFd);
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
          closeFd(inFd);
        }
      }
    }
  }
  closeFd(inFd);
  closeFd(out.fd);
  closeFd(err.fd);

  if (out.buffer && out.capacity > 0) {
    // Terminate inside the capacity; a full buffer gives up its last byte.
    if (out.count < out.capacity)
      out.buffer[out.count] = '\0';
    else
      out.buffer[out.capacity - 1] = '\0';
  }
  if (outBuffer && outLength) *outLength = out.count > 0 ? out.count : -1;
  if (errBuffer && errLength) *errLength = err.count;

  for (;;) {
    int waitStatus = 0;
    pid_t r = ::waitpid(pid, &waitStatus, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r == pid && WIFEXITED(waitStatus) && exitStatus) *exitStatus = WEXITSTATUS(waitStatus);
    if (r == pid && WIFEXITED(waitStatus) && LogLevel(FW_LOG_UTIL) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Reaped child %s, exit status = %d\n\n", LogName(FW_LOG_UTIL),
          path, WEXITSTATUS(waitStatus));
    break;
  }
  return true;
}

}  // namespace QrelFirewall
