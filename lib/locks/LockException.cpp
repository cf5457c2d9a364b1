/*
 * Turns a POSIX error number into an exception whose text is built at construction.
 */
#include "locks/LockException.h"

#include <cerrno>
#include <cstring>

namespace Locks {

LockException::LockException(int error)
    : mError(error), mMessage(std::string("LockException: ") + std::strerror(error)) {}

ReentryException::ReentryException() : LockException(EDEADLK) {}

}  // namespace Locks
