#include "locks/Mutex.h"

#include <cerrno>

#include "locks/LockException.h"

namespace Locks {

namespace {

// Distinct for every living thread.
const void* currentThreadToken() {
  static thread_local char token;
  return &token;
}

}  // namespace

Mutex::Mutex() {
  pthread_mutexattr_t attributes;
  int rc = pthread_mutexattr_init(&attributes);
  if (rc != 0) throw LockException(rc);
  // An error-checking mutex answers EDEADLK where a plain one would hang.
  rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  if (rc == 0) rc = pthread_mutex_init(&mMutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (rc != 0) throw LockException(rc);
}

Mutex::~Mutex() {
  pthread_mutex_destroy(&mMutex);
}

void Mutex::lock() {
  int rc = pthread_mutex_lock(&mMutex);
  if (rc == EDEADLK) throw ReentryException();
  if (rc != 0) throw LockException(rc);
  mOwner.store(currentThreadToken(), std::memory_order_relaxed);
}

void Mutex::unlock() {
  const bool mine = heldByCurrentThread();
  if (mine) mOwner.store(nullptr, std::memory_order_relaxed);
  int rc = pthread_mutex_unlock(&mMutex);
  if (rc != 0) {
    if (mine) mOwner.store(currentThreadToken(), std::memory_order_relaxed);
    throw LockException(rc);
  }
}

bool Mutex::heldByCurrentThread() const {
  // Only this thread stores its own token, so a relaxed load tells.
  return mOwner.load(std::memory_order_relaxed) == currentThreadToken();
}

}  // namespace Locks
