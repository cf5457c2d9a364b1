// The front end's names of the requests it sends to the firewall device and
// to the filter-table device, and of the sizes of their blocks and records:
// each an alias of a row of the catalogue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/RequestCatalogue.h"

namespace Qrelioctl {

namespace Catalogue = RequestCatalogue;

// Firewall device: the argument is the 20-byte request header, whose length
// word gives the block's size.
enum FirewallRequest : unsigned {
  kReqCreateInstance = Catalogue::Firewall::kCreateInstance,
  kReqReplaceInstance = Catalogue::Firewall::kApplyInstance,
  kReqDestroyInstance = Catalogue::Firewall::kDestroyInstance,
  kReqCountInstances = Catalogue::Firewall::kCountInstances,
  kReqGetInstances = Catalogue::Firewall::kGetInstances,
  kReqCreateProfile = Catalogue::Firewall::kCreateProfile,
  kReqDestroyProfile = Catalogue::Firewall::kDestroyProfile,
  kReqCountProfiles = Catalogue::Firewall::kCountProfiles,
  kReqGetProfiles = Catalogue::Firewall::kGetProfiles,
  kReqAddGreEntry = Catalogue::Firewall::kAddGreEntry,
  kReqExportVersion = Catalogue::Firewall::kExportVersion,
  kReqFilterCount = Catalogue::Firewall::kFilterCount,
  kReqFilterList = Catalogue::Firewall::kFilterList,
  kReqFlowRecords = Catalogue::Firewall::kFlowRecords,
  kReqCreateAgent = Catalogue::Firewall::kCreateAgent,
  kReqDestroyAgent = Catalogue::Firewall::kDestroyAgent,
  kReqSetFlowConfig = Catalogue::Firewall::kSetFlowConfig,
  kReqGetFlowConfig = Catalogue::Firewall::kGetFlowConfig,
  kReqSetFilterFlags = Catalogue::Firewall::kSetFilterFlags,
  kReqSetThresholds = Catalogue::Firewall::kSetThresholds,
  kReqGetThresholds = Catalogue::Firewall::kGetThresholds,
  kReqGetDiscoveredIps = Catalogue::Firewall::kGetDiscoveredIps,
  kReqSetIpDiscovery = Catalogue::Firewall::kSetIpDiscovery,
  kReqClearDiscoveredIps = Catalogue::Firewall::kClearDiscoveredIps,
  kReqClearFilterStat = Catalogue::Firewall::kClearFilterStat,
};

// The header's command word is the request number, but 0 on the count and
// get requests of instances and profiles.
constexpr uint32_t HeaderCommandWord(FirewallRequest request) {
  switch (request) {
    case kReqCountInstances:
    case kReqGetInstances:
    case kReqCountProfiles:
    case kReqGetProfiles:
      return 0;
    default:
      return request;
  }
}

// Filter-table device: the argument is the block itself.
enum TableRequest : unsigned {
  kReqDeleteExcludeEntries = Catalogue::FilterTable::kDeleteExcludeEntries,
  kReqExcludeTableSize = Catalogue::FilterTable::kExcludeTableSize,
  kReqGetExcludeEntries = Catalogue::FilterTable::kGetExcludeEntries,
  kReqDeleteIncludeEntries = Catalogue::FilterTable::kDeleteIncludeEntries,
  kReqIncludeTableSize = Catalogue::FilterTable::kIncludeTableSize,
  kReqGetIncludeEntries = Catalogue::FilterTable::kGetIncludeEntries,
};

// Requests 1-5 and 8-12: the records and query blocks of
// qrelfw/FWServiceRecords.h.  Request 22's block and records: FlowQuery and
// FWFlowRecord_t of the library's public headers.
inline constexpr size_t kExportVersionBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqExportVersion);
inline constexpr uint32_t kExportVersionHeaderLength = Catalogue::Block::kExportVersionFixed;
inline constexpr size_t kFilterListBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqFilterList);
inline constexpr size_t kFilterRecordSize = QrelFirewall::FilterRecord::kSize;
inline constexpr size_t kAgentBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqCreateAgent);
inline constexpr size_t kIpDiscoveryBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqGetDiscoveredIps);
// Each entry request 30 returns.
inline constexpr size_t kDiscoveredIpSize = 26;
inline constexpr size_t kGreEntrySize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqAddGreEntry);
// The records requests 25 and 26 carry are FWFlowExclusion_t.
inline constexpr size_t kFlowConfigBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqSetFlowConfig);
inline constexpr size_t kThresholdsBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqSetThresholds);
inline constexpr size_t kClearFilterStatBlockSize =
    Catalogue::BlockSize(Catalogue::Device::Firewall, kReqClearFilterStat);
inline constexpr size_t kTableSizeBlockSize =
    Catalogue::BlockSize(Catalogue::Device::FilterTable, kReqExcludeTableSize);
inline constexpr size_t kTableDataBlockSize =
    Catalogue::BlockSize(Catalogue::Device::FilterTable, kReqGetExcludeEntries);

}  // namespace Qrelioctl
