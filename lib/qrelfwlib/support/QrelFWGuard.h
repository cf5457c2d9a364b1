// The one place where an exception becomes a return code.
//
// A convention names its return type (Code) and the family whose exceptions
// carry their own code (Own), and says what that code becomes; foreign(e) gives the code for
// anything else (e null for an object that is no std::exception).  A lock
// that its own thread asked for again (a callback calling back in) is 7,
// whatever the convention.  A convention whose
// kPassesForeign is true lets anything else through, for the internal calls
// whose callers inside the library see foreign exceptions today; the entry
// points wrapping them close that path with a convention of their own.
#pragma once

#include <exception>
#include <new>

#include "locks/LockException.h"
#include "qrelfw/FWStatus.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWReentry.h"

namespace QrelFirewall {

template <typename Convention, typename Work>
typename Convention::Code Guard(const Convention& convention, Work&& work) {
  if constexpr (Convention::kPassesForeign) {
    try {
      return work();
    } catch (const typename Convention::Own& e) {
      return convention.own(e);
    }
  } else {
    try {
      return work();
    } catch (const typename Convention::Own& e) {
      return convention.own(e);
    } catch (const Locks::ReentryException&) {
      return static_cast<typename Convention::Code>(RefuseReentry(nullptr));
    } catch (const std::exception& e) {
      return convention.foreign(&e);
    } catch (...) {
      return convention.foreign(nullptr);
    }
  }
}

// The library's family as its code with a warning line; anything else 5,
// with a line naming the call unless name is null.
struct LibraryConvention {
  using Code = FWStatus_t;
  using Own = CQrelFWException;
  static constexpr bool kPassesForeign = false;
  const char* name = nullptr;

  FWStatus_t own(const CQrelFWException& e) const {
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
  FWStatus_t foreign(const std::exception*) const {
    if (name != nullptr) Log(LOG_WARNING, "[WARN] %s: encountered internal error\n", name);
    return FW_STATUS_UNKNOWN_ERROR;
  }
};

// The library's family only; anything else goes on to the caller.
struct LibraryFamilyConvention : LibraryConvention {
  static constexpr bool kPassesForeign = true;
};

// For entry points from which a foreign exception once escaped: running out
// of memory is 8, anything else 5, without a line.
struct ClosedConvention : LibraryConvention {
  FWStatus_t foreign(const std::exception* e) const {
    return dynamic_cast<const std::bad_alloc*>(e) != nullptr ? FW_STATUS_OUT_OF_MEMORY
                                                             : FW_STATUS_UNKNOWN_ERROR;
  }
};

}  // namespace QrelFirewall
