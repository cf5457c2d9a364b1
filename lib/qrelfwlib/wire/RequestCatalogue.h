// Every device request the system sends: its device, number, data block size,
// the buffer the block points to, and its name.  The platform's seam, the
// front end, the library's channels and the VM sockets take their numbers from
// here.  The simulated host keeps a table of its own on purpose; a unit test
// holds the two together row by row.
//
// Where a record header already names a block, its row takes the size and the
// buffer fields from there, so that no size is written twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrelfw/FWFilterRecord.h"
#include "qrelfw/FWFlowRequests.h"
#include "qrelfw/FWServiceRecords.h"
#include "wire/LibraryMessageBlock.h"

namespace RequestCatalogue {

enum class Device : uint8_t {
  Firewall,     // the argument is the 20-byte request header naming the block
  FilterTable,  // the argument is the block itself
  VmSocket,     // the argument is a u32 the answer is written to
};

constexpr bool CarriesHeader(Device device) {
  return device == Device::Firewall;
}

namespace Firewall {
inline constexpr uint32_t kCreateInstance = 1;
inline constexpr uint32_t kApplyInstance = 2;
inline constexpr uint32_t kDestroyInstance = 3;
inline constexpr uint32_t kCountInstances = 4;
inline constexpr uint32_t kGetInstances = 5;
inline constexpr uint32_t kCreateProfile = 8;
inline constexpr uint32_t kApplyProfile = 9;
inline constexpr uint32_t kDestroyProfile = 10;
inline constexpr uint32_t kCountProfiles = 11;
inline constexpr uint32_t kGetProfiles = 12;
inline constexpr uint32_t kLibraryMessage = 15;
inline constexpr uint32_t kAddGreEntry = 16;
inline constexpr uint32_t kExportVersion = 19;
// The public headers name the filter-list and flow requests for the
// library's users.
inline constexpr uint32_t kFilterCount = QrelFirewall::kReqFilterCount;
inline constexpr uint32_t kFilterList = QrelFirewall::kReqFilterList;
inline constexpr uint32_t kFlowRecords = QrelFirewall::kReqFlowRecords;
inline constexpr uint32_t kCreateAgent = 23;
inline constexpr uint32_t kDestroyAgent = 24;
inline constexpr uint32_t kSetFlowConfig = QrelFirewall::kReqSetFlowConfig;
inline constexpr uint32_t kGetFlowConfig = QrelFirewall::kReqGetFlowConfig;
inline constexpr uint32_t kSetFilterFlags = QrelFirewall::kReqSetFlowCollection;
inline constexpr uint32_t kSetThresholds = 28;
inline constexpr uint32_t kGetThresholds = 29;
inline constexpr uint32_t kGetDiscoveredIps = 30;
inline constexpr uint32_t kSetIpDiscovery = 31;
inline constexpr uint32_t kClearDiscoveredIps = 33;
inline constexpr uint32_t kClearFilterStat = 34;
}  // namespace Firewall

namespace FilterTable {
inline constexpr uint32_t kDeleteExcludeEntries = 2;
inline constexpr uint32_t kExcludeTableSize = 3;
inline constexpr uint32_t kGetExcludeEntries = 4;
inline constexpr uint32_t kDeleteIncludeEntries = 7;
inline constexpr uint32_t kIncludeTableSize = 8;
inline constexpr uint32_t kGetIncludeEntries = 9;
}  // namespace FilterTable

namespace VmSocket {
inline constexpr uint32_t kAddressFamily = 1976;
inline constexpr uint32_t kLocalContext = 1977;
}  // namespace VmSocket

// Blocks no record header names.
namespace Block {
// Request 19: the header's length covers the fixed part only; the kernel
// writes a 32-bit value after it.
inline constexpr uint32_t kExportVersionFixed = 108;
inline constexpr uint32_t kExportVersion = kExportVersionFixed + 4;
inline constexpr uint32_t kAgentName = 100;
inline constexpr uint32_t kFilterName = 100;
inline constexpr uint32_t kGreEntry = 30;
inline constexpr uint32_t kThresholds = 8;
// The discovered-IP block: statistics, then the entry buffer's length and
// address.
inline constexpr uint32_t kIpDiscovery = 149;
inline constexpr uint32_t kIpDiscoveryLength = 137, kIpDiscoveryBuffer = 141;
// Filter-table blocks: the agent name, then the table's size, or the entry
// buffer's address and length.
inline constexpr uint32_t kTableSize = 44;
inline constexpr uint32_t kTableData = 52;
inline constexpr uint32_t kTableDataBuffer = 40, kTableDataLength = 48;
inline constexpr uint32_t kVmSocketAnswer = 4;
}  // namespace Block

// A buffer the block points to: offsets of its u64 address and u32 length.
struct BufferField {
  uint32_t pointer;
  uint32_t length;
};

struct Request {
  Device device;
  uint32_t number;
  uint32_t blockSize;
  bool pointsToBuffer;
  BufferField buffer;
  const char* name;
};

namespace Row {
constexpr Request plain(Device device, uint32_t number, size_t size, const char* name) {
  return {device, number, static_cast<uint32_t>(size), false, {0, 0}, name};
}
constexpr Request withBuffer(Device device, uint32_t number, size_t size, size_t pointer,
                             size_t length, const char* name) {
  return {device,
          number,
          static_cast<uint32_t>(size),
          true,
          {static_cast<uint32_t>(pointer), static_cast<uint32_t>(length)},
          name};
}
}  // namespace Row

namespace Layout {
using namespace QrelFirewall;
using namespace QrelFirewall::ServiceRequest;
}  // namespace Layout

// clang-format off
inline constexpr Request kRequests[] = {
  Row::plain(Device::Firewall, Firewall::kCreateInstance, Layout::InstanceRecord::kSize, "create service instance"),
  Row::plain(Device::Firewall, Firewall::kApplyInstance, Layout::InstanceRecord::kSize, "apply service instance"),
  Row::plain(Device::Firewall, Firewall::kDestroyInstance, Layout::InstanceRecord::kSize, "destroy service instance"),
  Row::withBuffer(Device::Firewall, Firewall::kCountInstances, Layout::InstanceQuery::kSize, Layout::InstanceQuery::kBuffer, Layout::InstanceQuery::kLength, "count service instances"),
  Row::withBuffer(Device::Firewall, Firewall::kGetInstances, Layout::InstanceQuery::kSize, Layout::InstanceQuery::kBuffer, Layout::InstanceQuery::kLength, "get service instances"),
  Row::plain(Device::Firewall, Firewall::kCreateProfile, Layout::ProfileRecord::kSize, "create service profile"),
  Row::plain(Device::Firewall, Firewall::kApplyProfile, Layout::ProfileRecord::kSize, "apply service profile"),
  Row::plain(Device::Firewall, Firewall::kDestroyProfile, Layout::ProfileRecord::kSize, "destroy service profile"),
  Row::withBuffer(Device::Firewall, Firewall::kCountProfiles, Layout::ProfileQuery::kSize, Layout::ProfileQuery::kBuffer, Layout::ProfileQuery::kLength, "count service profiles"),
  Row::withBuffer(Device::Firewall, Firewall::kGetProfiles, Layout::ProfileQuery::kSize, Layout::ProfileQuery::kBuffer, Layout::ProfileQuery::kLength, "get service profiles"),
  Row::withBuffer(Device::Firewall, Firewall::kLibraryMessage, Layout::FWIoctlMsg_t::kSize, Layout::FWIoctlMsg_t::kAddress, Layout::FWIoctlMsg_t::kLength, "library message"),
  Row::plain(Device::Firewall, Firewall::kAddGreEntry, Block::kGreEntry, "GRE entry"),
  Row::plain(Device::Firewall, Firewall::kExportVersion, Block::kExportVersion, "export version"),
  Row::withBuffer(Device::Firewall, Firewall::kFilterCount, Layout::FilterListBlock::kSize, Layout::FilterListBlock::kBuffer, Layout::FilterListBlock::kBufferSize, "filter count"),
  Row::withBuffer(Device::Firewall, Firewall::kFilterList, Layout::FilterListBlock::kSize, Layout::FilterListBlock::kBuffer, Layout::FilterListBlock::kBufferSize, "filter list"),
  Row::withBuffer(Device::Firewall, Firewall::kFlowRecords, Layout::FlowQuery::kSize, Layout::FlowQuery::kBuffer, Layout::FlowQuery::kBufferSize, "flow records"),
  Row::plain(Device::Firewall, Firewall::kCreateAgent, Block::kAgentName, "create agent"),
  Row::plain(Device::Firewall, Firewall::kDestroyAgent, Block::kAgentName, "destroy agent"),
  Row::withBuffer(Device::Firewall, Firewall::kSetFlowConfig, Layout::FlowConfig::kSize, Layout::FlowConfig::kData, Layout::FlowConfig::kDataLength, "set flow configuration"),
  Row::withBuffer(Device::Firewall, Firewall::kGetFlowConfig, Layout::FlowConfig::kSize, Layout::FlowConfig::kData, Layout::FlowConfig::kDataLength, "get flow configuration"),
  Row::withBuffer(Device::Firewall, Firewall::kSetFilterFlags, Layout::FlowConfig::kSize, Layout::FlowConfig::kData, Layout::FlowConfig::kDataLength, "set filter collection flags"),
  Row::plain(Device::Firewall, Firewall::kSetThresholds, Block::kThresholds, "set thresholds"),
  Row::plain(Device::Firewall, Firewall::kGetThresholds, Block::kThresholds, "get thresholds"),
  Row::withBuffer(Device::Firewall, Firewall::kGetDiscoveredIps, Block::kIpDiscovery, Block::kIpDiscoveryBuffer, Block::kIpDiscoveryLength, "get discovered IPs"),
  Row::withBuffer(Device::Firewall, Firewall::kSetIpDiscovery, Block::kIpDiscovery, Block::kIpDiscoveryBuffer, Block::kIpDiscoveryLength, "set IP discovery"),
  Row::withBuffer(Device::Firewall, Firewall::kClearDiscoveredIps, Block::kIpDiscovery, Block::kIpDiscoveryBuffer, Block::kIpDiscoveryLength, "clear discovered IPs"),
  Row::plain(Device::Firewall, Firewall::kClearFilterStat, Block::kFilterName, "reset filter statistics"),
  Row::withBuffer(Device::FilterTable, FilterTable::kDeleteExcludeEntries, Block::kTableData, Block::kTableDataBuffer, Block::kTableDataLength, "delete exclude entries"),
  Row::plain(Device::FilterTable, FilterTable::kExcludeTableSize, Block::kTableSize, "exclude table size"),
  Row::withBuffer(Device::FilterTable, FilterTable::kGetExcludeEntries, Block::kTableData, Block::kTableDataBuffer, Block::kTableDataLength, "get exclude entries"),
  Row::withBuffer(Device::FilterTable, FilterTable::kDeleteIncludeEntries, Block::kTableData, Block::kTableDataBuffer, Block::kTableDataLength, "delete include entries"),
  Row::plain(Device::FilterTable, FilterTable::kIncludeTableSize, Block::kTableSize, "include table size"),
  Row::withBuffer(Device::FilterTable, FilterTable::kGetIncludeEntries, Block::kTableData, Block::kTableDataBuffer, Block::kTableDataLength, "get include entries"),
  Row::plain(Device::VmSocket, VmSocket::kAddressFamily, Block::kVmSocketAnswer, "VM socket address family"),
  Row::plain(Device::VmSocket, VmSocket::kLocalContext, Block::kVmSocketAnswer, "local context id"),
};
// clang-format on

// The row of a request, or null when the device has no such request.
constexpr const Request* Find(Device device, uint32_t number) {
  for (const Request& row : kRequests) {
    if (row.device == device && row.number == number) return &row;
  }
  return nullptr;
}

// The block size of a request the catalogue holds; naming one it does not
// hold fails to compile where the size is a constant.
constexpr uint32_t BlockSize(Device device, uint32_t number) {
  for (const Request& row : kRequests) {
    if (row.device == device && row.number == number) return row.blockSize;
  }
  throw "no such request";
}

}  // namespace RequestCatalogue
