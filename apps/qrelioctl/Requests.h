// Every request the front end sends to the firewall device and to the
// filter-table device, and the size of each block and record they carry.
// Field layouts live beside the code that reads them; the numbers live here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qrelioctl {

// Firewall device: the argument is the 20-byte request header, whose length
// word gives the block's size.
enum FirewallRequest : unsigned {
  kReqCreateInstance = 1,
  kReqReplaceInstance = 2,
  kReqDestroyInstance = 3,
  kReqCountInstances = 4,
  kReqGetInstances = 5,
  kReqCreateProfile = 8,
  kReqDestroyProfile = 10,
  kReqCountProfiles = 11,
  kReqGetProfiles = 12,
  kReqAddGreEntry = 16,
  kReqExportVersion = 19,
  kReqFilterCount = 20,
  kReqFilterList = 21,
  kReqFlowRecords = 22,
  kReqCreateAgent = 23,
  kReqDestroyAgent = 24,
  kReqSetFlowConfig = 25,
  kReqGetFlowConfig = 26,
  kReqSetFilterFlags = 27,
  kReqSetThresholds = 28,
  kReqGetThresholds = 29,
  kReqGetDiscoveredIps = 30,
  kReqSetIpDiscovery = 31,
  kReqClearDiscoveredIps = 33,
  kReqClearFilterStat = 34,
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
  kReqDeleteExcludeEntries = 2,
  kReqExcludeTableSize = 3,
  kReqGetExcludeEntries = 4,
  kReqDeleteIncludeEntries = 7,
  kReqIncludeTableSize = 8,
  kReqGetIncludeEntries = 9,
};

// Requests 1-5 and 8-12: the records and query blocks of
// qrelfw/FWServiceRecords.h.
// Request 19: the header's length covers the fixed part only; the kernel
// reads and writes the 32-bit value that follows it.
inline constexpr size_t kExportVersionBlockSize = 112;
inline constexpr uint32_t kExportVersionHeaderLength = 108;
// Requests 20 and 21, and each record request 21 returns.
inline constexpr size_t kFilterListBlockSize = 116;
inline constexpr size_t kFilterRecordSize = 642;
// Request 22's block and records: FlowQuery and FWFlowRecord_t of the
// library's public headers.
// Requests 23 and 24: the agent name.
inline constexpr size_t kAgentBlockSize = 100;
// The discovered-IP statistics block.
inline constexpr size_t kIpDiscoveryBlockSize = 149;
// Each entry request 30 returns.
inline constexpr size_t kDiscoveredIpSize = 26;
// Request 16.
inline constexpr size_t kGreEntrySize = 30;
// Requests 25 and 26; the records they carry are FWFlowExclusion_t.
inline constexpr size_t kFlowConfigBlockSize = 116;
// Requests 28 and 29.
inline constexpr size_t kThresholdsBlockSize = 8;
// Request 34: the filter name.
inline constexpr size_t kClearFilterStatBlockSize = 100;
// Table requests 3 and 8; 2, 4, 7 and 9.
inline constexpr size_t kTableSizeBlockSize = 44;
inline constexpr size_t kTableDataBlockSize = 52;

}  // namespace Qrelioctl
