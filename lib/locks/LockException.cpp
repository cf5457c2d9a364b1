#include "locks/LockException.h"

#include <cstring>

namespace Locks {

LockException::LockException(int error)
    : mError(error), mMessage(std::string("LockException: ") + std::strerror(error)) {}

}  // namespace Locks
