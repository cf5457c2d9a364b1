// The spoofguard entry FWSpoofGuardInfo_t as the spoofguard commands write
// and read it: 0 MAC (6 bytes); 6 flags, bit 0 enabled; 8 u32 number of
// address records; 12 up to 256 records of 40 bytes.
#pragma once

#include <cstdint>

#include "qrelfw/FWAddress.h"
#include "qrelfw/FWSpoofGuard.h"

namespace QrelFirewall::SpoofGuardBody {

inline constexpr uint32_t kMacOffset = 0;
inline constexpr uint32_t kFlagsOffset = 6;
inline constexpr uint32_t kCountOffset = 8;
inline constexpr uint32_t kRecordsOffset = 12;
inline constexpr uint32_t kSize = kRecordsOffset + kFWSpoofGuardMaxAddresses * FWAddress_t::kSize;

static_assert(kSize == 10252);

}  // namespace QrelFirewall::SpoofGuardBody
