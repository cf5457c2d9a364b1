// A non-recursive POSIX mutex.  Every failing pthread call becomes a
// LockException.  A thread that holds the mutex and locks it again gets a
// ReentryException at once instead of waiting for itself; other threads
// wait as for any mutex.
#pragma once

#include <pthread.h>

#include <atomic>

namespace Locks {

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

  // True when the calling thread holds the mutex, so that a call can refuse
  // at its start what it would otherwise be refused at its first lock.
  bool heldByCurrentThread() const;

 private:
  pthread_mutex_t mMutex;
  // A token of the holding thread, null while nobody holds it.
  std::atomic<const void*> mOwner{nullptr};
};

}  // namespace Locks
