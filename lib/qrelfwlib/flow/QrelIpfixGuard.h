// How the IPFIX calls report what they threw: the library's family as its
// code with an error line; anything else as 6, with its text or the call's
// own line.  The flow tables' hand-off runs under it as well as the entry
// points.
#pragma once

#include <exception>

#include "qrelfw/FWStatus.h"
#include "support/QrelFWException.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

inline constexpr const char* kIpfixCaughtException = "[ERROR] Caught exception\n";
inline constexpr const char* kIpfixCaughtUnknown = "[ERROR] Caught unknown exception\n";

struct IpfixConvention {
  using Code = FWStatus_t;
  using Own = CQrelFWException;
  static constexpr bool kPassesForeign = false;
  const char* otherMessage;

  FWStatus_t own(const CQrelFWException& e) const {
    LogError("[ERROR] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
  FWStatus_t foreign(const std::exception* e) const {
    if (e != nullptr)
      LogError("[ERROR] caught exception %s\n", e->what());
    else
      LogError("%s", otherMessage);
    return FW_STATUS_INTERNAL_ERROR;
  }
};

}  // namespace QrelFirewall
