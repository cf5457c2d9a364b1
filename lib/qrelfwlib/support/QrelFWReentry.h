// A caller's callback (a printing function, the printing hook, a generic
// channel's operations, a filter callback) runs while the call that runs it
// holds its lock.  A call back into an interface that needs that lock is
// refused at once with 7 ("not supported") on that thread, before it does
// anything: waiting would be forever.  Other threads wait as before.  The
// entry points refuse the calls of every other interface that takes a lock
// too (api/QrelFWCallbackRefusal.h, with the library's lock order).
#pragma once

#include "locks/Mutex.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

inline constexpr FWStatus_t kReentryStatus = FW_STATUS_NOT_SUPPORTED;

// Logs "[ERROR] <call>: called back from a callback of its own interface"
// (without the call's name when it is null) and gives kReentryStatus.
FWStatus_t RefuseReentry(const char* call);

// True when the calling thread holds any of the locks.
template <typename... Mutexes>
bool HeldByCurrentThread(const Mutexes&... mutexes) {
  return (mutexes.heldByCurrentThread() || ...);
}

}  // namespace QrelFirewall
