// A non-recursive POSIX mutex.  Every failing pthread call becomes a
// LockException; a thread that holds the mutex must not lock it again.
#pragma once

#include <pthread.h>

namespace Locks {

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

 private:
  pthread_mutex_t mMutex;
};

}  // namespace Locks
