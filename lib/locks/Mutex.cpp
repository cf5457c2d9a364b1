#include "locks/Mutex.h"

#include "locks/LockException.h"

namespace Locks {

Mutex::Mutex() {
  int rc = pthread_mutex_init(&mMutex, nullptr);
  if (rc != 0) throw LockException(rc);
}

Mutex::~Mutex() {
  pthread_mutex_destroy(&mMutex);
}

void Mutex::lock() {
  int rc = pthread_mutex_lock(&mMutex);
  if (rc != 0) throw LockException(rc);
}

void Mutex::unlock() {
  int rc = pthread_mutex_unlock(&mMutex);
  if (rc != 0) throw LockException(rc);
}

}  // namespace Locks
