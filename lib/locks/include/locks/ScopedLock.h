// Holds a Mutex for the lifetime of the object, so a guarded region releases
// its lock on every path out, exceptions included.
#pragma once

#include "locks/Mutex.h"

namespace Locks {

class ScopedLock {
 public:
  explicit ScopedLock(Mutex& mutex);
  // A failed unlock is reported, except while another exception is already
  // propagating (throwing then would end the process).
  ~ScopedLock() noexcept(false);
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Mutex& mMutex;
  int mUncaught;
};

}  // namespace Locks
