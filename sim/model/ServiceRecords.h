// The service-instance and service-profile records on the module's side, with
// the module's own copy of their offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Sim::ServiceRecord {

// Service instance, 293 bytes.
inline constexpr size_t kInstanceSize = 293;
inline constexpr size_t kInstId = 0, kInstIdWidth = 32;
inline constexpr size_t kInstName = 32, kInstNameWidth = 64;
inline constexpr size_t kInstSlot = 96;
inline constexpr size_t kInstDeployType = 100;
inline constexpr size_t kInstRefCount = 104;
inline constexpr size_t kInstMarked = 108;
inline constexpr size_t kInstFlagged = 112;
inline constexpr size_t kInstProtocol = 116;
inline constexpr size_t kInstAddress = 120, kInstAddressWidth = 128;
inline constexpr size_t kMacredFlip = 248;
inline constexpr size_t kMacredMac = 249, kMacWidth = 32;
inline constexpr size_t kGreKey = 248, kGreFlags = 252, kGreEncap = 256;
inline constexpr size_t kGreMac = 260, kGreFlip = 292;

// Instance query, 48 bytes.
inline constexpr uint32_t kInstQuerySize = 48;
inline constexpr size_t kInstQueryCount = 32, kInstQueryLength = 36;

// Service profile, 292 bytes.
inline constexpr size_t kProfileSize = 292;
inline constexpr size_t kProfId = 0, kProfIdWidth = 32;
inline constexpr size_t kProfInstance = 32, kProfInstanceWidth = 32;
inline constexpr size_t kProfFilter = 64, kProfFilterWidth = 100;
inline constexpr size_t kProfVendorTemplate = 164, kProfVendorProvided = 228,
                        kProfTemplateWidth = 64;

// Profile query, 116 bytes.
inline constexpr uint32_t kProfQuerySize = 116;
inline constexpr size_t kProfQueryFilter = 0, kProfQueryFilterWidth = 100;
inline constexpr size_t kProfQueryCount = 100, kProfQueryLength = 104;

}  // namespace Sim::ServiceRecord
