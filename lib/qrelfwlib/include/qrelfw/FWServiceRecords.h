// The service-instance and service-profile records and their query blocks on
// the firewall device, as the administration requests carry them (requests
// 1-5 and 8-12).  All integers little-endian, texts NUL-terminated inside
// their fields.  The service-insertion store sends the same 293-byte record
// with a layout of its own (wire/ServiceStoreRecords.h) and this profile
// record.
//
// Instance record, 293 bytes, no gaps.  The two transport forms share bytes
// 248-292: MACRED keeps its flip direction at 248 and its gateway MAC at 249,
// GRE its key, flags and encapsulation protocol at 248/252/256, its gateway
// MAC at 260 and its flip direction at 292.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QrelFirewall::ServiceRequest {

namespace InstanceRecord {
inline constexpr size_t kSize = 293;
inline constexpr size_t kId = 0, kIdWidth = 32;
inline constexpr size_t kName = 32, kNameWidth = 64;
inline constexpr size_t kSlot = 96;
inline constexpr size_t kDeployType = 100;
inline constexpr size_t kRefCount = 104;
inline constexpr size_t kMarked = 108;
inline constexpr size_t kFlagged = 112;
inline constexpr size_t kProtocol = 116;
inline constexpr size_t kAddress = 120, kAddressWidth = 128;
inline constexpr size_t kMacredFlip = 248;
inline constexpr size_t kMacredMac = 249, kMacWidth = 32;
inline constexpr size_t kGreKey = 248, kGreFlags = 252, kGreEncap = 256;
inline constexpr size_t kGreMac = 260, kGreFlip = 292;
// Everything the transport specification writes.
inline constexpr size_t kTransportBegin = kProtocol, kTransportEnd = kSize;

inline constexpr uint32_t kHoke = 1, kGuxnet3 = 2, kMacred = 3, kGre = 4, kNone = 11;
}  // namespace InstanceRecord

// Requests 4 and 5.
namespace InstanceQuery {
inline constexpr size_t kSize = 48;
inline constexpr size_t kId = 0, kIdWidth = 32;
inline constexpr size_t kCount = 32, kLength = 36, kBuffer = 40;
}  // namespace InstanceQuery

// Requests 8 and 10, and each record request 12 returns.
namespace ProfileRecord {
inline constexpr size_t kSize = 292;
inline constexpr size_t kId = 0, kIdWidth = 32;
inline constexpr size_t kInstance = 32, kInstanceWidth = 32;
inline constexpr size_t kFilter = 64, kFilterWidth = 100;
inline constexpr size_t kVendorTemplate = 164, kVendorProvided = 228, kTemplateWidth = 64;
}  // namespace ProfileRecord

// Requests 11 and 12.
namespace ProfileQuery {
inline constexpr size_t kSize = 116;
inline constexpr size_t kFilter = 0, kFilterWidth = 100;
inline constexpr size_t kCount = 100, kLength = 104, kBuffer = 108;
}  // namespace ProfileQuery

}  // namespace QrelFirewall::ServiceRequest
