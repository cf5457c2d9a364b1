// The fixed-size records through which the service-insertion store reaches
// the firewall device: its layout of the 293-byte instance record (requests 2
// and 3), the 292-byte profile record (9 and 10), the 116-byte flags block of
// request 27 with the filter record it points to, and the filter-parameter
// block handed to the host process's filter callback.
//
// The store names the instance record's bytes its own way (a 68-byte name
// over bytes 32-99, the transport code at 116); the administration requests'
// layout of the same record is qrelfw/FWServiceRecords.h.  The profile record
// is laid out alike for both, so its fields are taken from there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrelfw/FWFlowRequests.h"
#include "qrelfw/FWServiceRecords.h"

namespace QrelTarn {

// The fields both layouts share are taken from the administration requests'
// layout; only the name is the store's own.
namespace StoreInstanceRecord {
namespace Shared = QrelFirewall::ServiceRequest::InstanceRecord;
inline constexpr size_t kSize = Shared::kSize;
inline constexpr size_t kId = Shared::kId, kIdWidth = Shared::kIdWidth;
inline constexpr size_t kName = Shared::kName, kNameWidth = 68, kMaxName = 62;
inline constexpr size_t kDeployType = Shared::kDeployType;
inline constexpr size_t kTransport = Shared::kProtocol;
inline constexpr size_t kAddress = Shared::kAddress, kAddressWidth = Shared::kAddressWidth;
inline constexpr size_t kMaxAddress = kAddressWidth - 1;
inline constexpr size_t kMacredFlip = Shared::kMacredFlip, kMacredMac = Shared::kMacredMac;
inline constexpr size_t kGreKey = Shared::kGreKey, kGreFlags = Shared::kGreFlags;
inline constexpr size_t kGreEncap = Shared::kGreEncap, kGreMac = Shared::kGreMac;
inline constexpr size_t kGreFlip = Shared::kGreFlip;
inline constexpr size_t kMacWidth = Shared::kMacWidth, kMaxMac = kMacWidth - 1;
// An id must leave its terminating zero inside its own field.
inline constexpr size_t kMaxId = kIdWidth - 1;
}  // namespace StoreInstanceRecord

namespace StoreProfileRecord {
using namespace QrelFirewall::ServiceRequest::ProfileRecord;
inline constexpr size_t kMaxId = kIdWidth - 1;
inline constexpr size_t kMaxInstance = kInstanceWidth - 1;
inline constexpr size_t kMaxFilter = kFilterWidth - 1;
inline constexpr size_t kMaxTemplate = kTemplateWidth - 1;
}  // namespace StoreProfileRecord

// The flow-configuration block of request 27, naming the instance where the
// filter name stands.
namespace FlagsBlock {
inline constexpr size_t kSize = QrelFirewall::FlowConfig::kSize;
inline constexpr size_t kInstance = QrelFirewall::FlowConfig::kFilterName;
inline constexpr size_t kInstanceWidth = QrelFirewall::FlowConfig::kFilterNameWidth;
inline constexpr size_t kMaxInstance = kInstanceWidth - 1;
inline constexpr size_t kFlags = QrelFirewall::FlowConfig::kFlags;
inline constexpr size_t kLength = QrelFirewall::FlowConfig::kDataLength;
inline constexpr size_t kRecord = QrelFirewall::FlowConfig::kData;
// What a service filter's flag word is set to.
inline constexpr uint32_t kServiceFilterFlags = 96;
}  // namespace FlagsBlock

namespace FilterParams {
inline constexpr size_t kHeader = 48, kEntry = 260;
inline constexpr size_t kInstance = 0, kInstanceWidth = 40, kMaxInstance = 39;
inline constexpr size_t kCount = 40, kOnFail = 44;
inline constexpr size_t kEntryIndex = 0, kEntryText = 4, kEntryTextWidth = 256;
}  // namespace FilterParams

}  // namespace QrelTarn
