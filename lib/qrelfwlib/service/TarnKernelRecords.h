// Builders of the fixed-size records through which service insertion reaches
// the firewall device (their layouts: wire/ServiceStoreRecords.h), and the
// requests that carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/qrelfwlib/tarn.pb.h"
#include "service/TarnStatus.h"
#include "wire/RequestCatalogue.h"
#include "wire/ServiceStoreRecords.h"

namespace QrelTarn {

inline constexpr uint32_t kReqApplyInstance = RequestCatalogue::Firewall::kApplyInstance;
inline constexpr uint32_t kReqDeleteInstance = RequestCatalogue::Firewall::kDestroyInstance;
inline constexpr uint32_t kReqApplyProfile = RequestCatalogue::Firewall::kApplyProfile;
inline constexpr uint32_t kReqRemoveProfile = RequestCatalogue::Firewall::kDestroyProfile;
inline constexpr uint32_t kReqFilterFlags = RequestCatalogue::Firewall::kSetFilterFlags;

uint32_t DeploymentType(int implementationType, int transportType);
uint32_t TransportCode(int transportType);

// Ok and the record, or InvalidInput when the id or an address does not fit
// (nothing to send then).
TarnStatus BuildInstanceRecord(const tarn::ServiceInstance& instance, std::vector<uint8_t>& record);

struct ProfileRecordFields {
  std::string id, instanceId, filter, vendorTemplateId, vendorProvidedTemplateId;
};
// The caller has checked the widths; longer texts are cut.
std::vector<uint8_t> BuildProfileRecord(const ProfileRecordFields& fields);

// The flags block and the filter record it points to (kept by the caller).
void BuildFilterFlags(const std::string& instanceId, const std::string& filter,
                      std::vector<uint8_t>& block, std::vector<uint8_t>& filterRecord);

// The parameter block: Ok, InvalidInput (instance id too long) or Failed
// (size overflows).
TarnStatus BuildFilterParams(const std::string& instanceId,
                             const std::vector<std::pair<std::string, std::string>>& attributes,
                             std::vector<uint8_t>& block, uint32_t* count, uint32_t* onFail,
                             std::string* texts);

}  // namespace QrelTarn
