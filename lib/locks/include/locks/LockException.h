// The failure of a mutex operation, carrying the POSIX result.  It is not one
// of the firewall library's own exceptions: the library's entry points report
// it as an unknown error.
#pragma once

#include <exception>
#include <string>

namespace Locks {

class LockException : public std::exception {
 public:
  explicit LockException(int error);

  const char* what() const noexcept override { return mMessage.c_str(); }
  int getError() const { return mError; }

 private:
  int mError;
  std::string mMessage;
};

// A thread locking a mutex it already holds: it would wait for itself
// forever, so it is told at once (EDEADLK).  This happens when code run
// under the lock, a caller's callback say, calls back into what holds it.
class ReentryException : public LockException {
 public:
  ReentryException();
};

}  // namespace Locks
