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

}  // namespace Locks
