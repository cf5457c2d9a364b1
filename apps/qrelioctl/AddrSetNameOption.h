// The -a option of the address-set commands: a set name of at most 35
// characters, so it keeps its NUL in the 36-byte id.
#pragma once

#include <cstring>

#include "Options.h"
#include "qrelfw/FWRecords.h"

namespace Qrelioctl {

inline OptionVerdict TakeAddrSetName(const char* value, FWAddrSetID_t* name, bool* given) {
  constexpr size_t kMaxAddrSetName = FWAddrSetID_t::kSize - 1;
  if (!AcceptText(value, kMaxAddrSetName, "ERROR: invalid addrset name %s\n"))
    return OptionVerdict::Failed;
  *name = FWAddrSetID_t{};
  std::memcpy(name->id, value, std::strlen(value));
  *given = true;
  return OptionVerdict::Taken;
}

}  // namespace Qrelioctl
