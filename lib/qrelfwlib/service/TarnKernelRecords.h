// The fixed-size records through which service insertion reaches the firewall
// device: the 293-byte instance record (requests 2 and 3), the 292-byte
// profile record (9 and 10), the 116-byte flags block of request 27 with the
// filter record it points to, and the filter-parameter block handed to the
// host process's filter callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/qrelfwlib/tarn.pb.h"

namespace QrelTarn {

namespace SiRecord {
inline constexpr size_t kSize = 293;
inline constexpr size_t kId = 0, kIdWidth = 32;
inline constexpr size_t kName = 32, kNameWidth = 68, kMaxName = 62;
inline constexpr size_t kDeployType = 100;
inline constexpr size_t kTransport = 116;
inline constexpr size_t kAddress = 120, kAddressWidth = 128, kMaxAddress = 127;
inline constexpr size_t kMacredFlip = 248, kMacredMac = 249;
inline constexpr size_t kGreKey = 248, kGreFlags = 252, kGreEncap = 256, kGreMac = 260;
inline constexpr size_t kGreFlip = 292;
inline constexpr size_t kMacWidth = 32, kMaxMac = 31;
// An id must leave its terminating zero inside its own field.
inline constexpr size_t kMaxId = 31;
}  // namespace SiRecord

namespace SpRecord {
inline constexpr size_t kSize = 292;
inline constexpr size_t kId = 0, kIdWidth = 32, kMaxId = 31;
inline constexpr size_t kInstance = 32, kInstanceWidth = 32, kMaxInstance = 31;
inline constexpr size_t kFilter = 64, kFilterWidth = 100, kMaxFilter = 99;
inline constexpr size_t kVendorTemplate = 164, kVendorProvided = 228, kTemplateWidth = 64;
inline constexpr size_t kMaxTemplate = 63;
}  // namespace SpRecord

namespace FlagsBlock {
inline constexpr size_t kSize = 116;
inline constexpr size_t kInstance = 0, kInstanceWidth = 100, kMaxInstance = 99;
inline constexpr size_t kFlags = 100, kLength = 104, kRecord = 108;
// What a service filter's flag word is set to.
inline constexpr uint32_t kServiceFilterFlags = 96;
}  // namespace FlagsBlock

namespace FilterParams {
inline constexpr size_t kHeader = 48, kEntry = 260;
inline constexpr size_t kInstance = 0, kInstanceWidth = 40, kMaxInstance = 39;
inline constexpr size_t kCount = 40, kOnFail = 44;
inline constexpr size_t kEntryIndex = 0, kEntryText = 4, kEntryTextWidth = 256;
}  // namespace FilterParams

inline constexpr uint32_t kReqApplyInstance = 2;
inline constexpr uint32_t kReqDeleteInstance = 3;
inline constexpr uint32_t kReqApplyProfile = 9;
inline constexpr uint32_t kReqRemoveProfile = 10;
inline constexpr uint32_t kReqFilterFlags = 27;

uint32_t DeploymentType(int implementationType, int transportType);
uint32_t TransportCode(int transportType);

// 0 and the record, or 2 when the id or an address does not fit (nothing to
// send then).
int BuildInstanceRecord(const tarn::ServiceInstance& instance, std::vector<uint8_t>& record);

struct ProfileRecordFields {
  std::string id, instanceId, filter, vendorTemplateId, vendorProvidedTemplateId;
};
// The caller has checked the widths; longer texts are cut.
std::vector<uint8_t> BuildProfileRecord(const ProfileRecordFields& fields);

// The flags block and the filter record it points to (kept by the caller).
void BuildFilterFlags(const std::string& instanceId, const std::string& filter,
                      std::vector<uint8_t>& block, std::vector<uint8_t>& filterRecord);

// The parameter block: 0, 2 (instance id too long) or 3 (size overflows).
int BuildFilterParams(const std::string& instanceId,
                      const std::vector<std::pair<std::string, std::string>>& attributes,
                      std::vector<uint8_t>& block, uint32_t* count, uint32_t* onFail,
                      std::string* texts);

}  // namespace QrelTarn
