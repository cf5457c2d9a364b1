// A reply that carries fewer or more records than were asked for contradicts
// the request: its status must not read as success.
#pragma once

#include <cstdint>

#include "qrelfw/FWLib.h"

namespace Qrelioctl {

inline FWStatus_t ReplyStatus(FWStatus_t status, uint32_t got, uint32_t asked) {
  if (status == FW_STATUS_OK && got != asked) return FW_STATUS_BAD_MESSAGE;
  return status;
}

}  // namespace Qrelioctl
