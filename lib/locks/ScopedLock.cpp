#include "locks/ScopedLock.h"

#include <exception>

namespace Locks {

ScopedLock::ScopedLock(Mutex& mutex) : mMutex(mutex), mUncaught(std::uncaught_exceptions()) {
  mMutex.lock();
}

ScopedLock::~ScopedLock() noexcept(false) {
  if (std::uncaught_exceptions() > mUncaught) {
    try {
      mMutex.unlock();
    } catch (...) {
      // Already unwinding: the first exception is the one the caller sees.
    }
    return;
  }
  mMutex.unlock();
}

}  // namespace Locks
