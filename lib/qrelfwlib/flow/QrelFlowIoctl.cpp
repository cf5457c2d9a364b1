/*
 * Carries flow requests to the firewall device and reads back its answers. Every request passes
 * through issue, which wraps a fixed-size block in an ioctl header and reduces the outcome to a
 * status. Fetching records sends the same query block twice, first for the counts and then with a
 * buffer sized from them. The calls that build a configuration block store pointers in it, so the
 * memory pointed to must last until issue returns. The device stays open from construction to
 * destruction.
 */
#include "flow/QrelFlowIoctl.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "qrelfw/FWFilterRecord.h"
#include "qrelfw/FWFlowExclusion.h"
#include "qrelfw/FWFlowRequests.h"
#include "qrelfw/FWIoctlHeader.h"
#include "qrelfw/FWPyxPort.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "wire/RequestCatalogue.h"

namespace QrelFirewall {

namespace {

namespace Requests = RequestCatalogue::Firewall;

constexpr size_t kNameChars = 99;
constexpr size_t kVnicChars = 62;

// Widening the first count makes the whole sum 64-bit: three counts of 4294967295 add up to
// 12884901885 instead of wrapping.
uint64_t countSum(const uint8_t* query) {
  return uint64_t{ByteOrder::LE::get32(query, FlowQuery::kActiveCount)} +
         ByteOrder::LE::get32(query, FlowQuery::kInactiveCount) +
         ByteOrder::LE::get32(query, FlowQuery::kDropCount);
}

}  // namespace

const char* const CQrelFlowIoctl::ioctl_devname = "/dev/qrel";

CQrelFlowIoctl::CQrelFlowIoctl() : CQrelFlowIoctl(ioctl_devname) {}

// A null device is stored as an empty string, since std::string can't be built from null. An open
// failure throws, so a constructed channel always holds a valid descriptor.
CQrelFlowIoctl::CQrelFlowIoctl(const char* device) : mDevice(device ? device : ""), mFd(-1) {
  mFd = Platform::deviceOpen(mDevice.c_str(), O_RDWR);
  if (mFd < 0) throw CCannotOpenDevException(mDevice.c_str(), errno);
}

CQrelFlowIoctl::~CQrelFlowIoctl() {
  if (mFd >= 0) Platform::deviceClose(mFd);
}

// errno is cleared first so that the logged value can't be left over from an earlier call. Any
// result of zero or more counts as success. Answers are read from the same block that carried the
// request.
FWStatus_t CQrelFlowIoctl::issue(uint32_t request, uint8_t* block, uint32_t length) {
  FWIoctlHeader_t header(request, length, block);
  errno = 0;
  if (Platform::deviceRequest(mFd, request, header.raw) >= 0) return FW_STATUS_OK;
  Log(LOG_ERR, "[ERROR] ioctl failed, errno=%d\n", errno);
  return FW_STATUS_IOCTL_FAILED;
}

// On success with records, *records points into the receive buffer. Another gather into that
// buffer overwrites them and may move the storage, so use or copy them first.
FWStatus_t CQrelFlowIoctl::getFlows(const char* vnicText, uint32_t vnicIndex,
                                    const char* filterName, FWFlowRecord_t** records,
                                    uint32_t* count, std::vector<uint8_t>* receive) {
  uint8_t query[FlowQuery::kSize] = {};
  ByteOrder::LE::putText(query, FlowQuery::kFilterName, FlowQuery::kFilterNameWidth,
                         filterName ? filterName : "", kNameChars);
  pyx_port_t port;
  port.clear();
  port.setId(vnicText ? vnicText : "", kVnicChars);
  port.setIndex(vnicIndex);
  port.setType(pyx_port_t::kVnic);
  std::memcpy(query + FlowQuery::kPort, port.raw, pyx_port_t::kSize);
  ByteOrder::LE::put8(query, FlowQuery::kPhase, FlowQuery::kPhaseCounts);
  FWStatus_t status = issue(Requests::kFlowRecords, query, FlowQuery::kSize);
  if (status != FW_STATUS_OK) return status;

  const uint64_t wanted = countSum(query);
  if (wanted == 0) return FW_STATUS_OK;
  // The buffer's length travels in 32 bits; a larger answer cannot be read.
  const uint64_t bytes = wanted * FWFlowRecord_t::kSize + FlowQuery::kBufferHeader;
  // The length is computed in 64 bits, so this test sees the true size before it is narrowed for
  // the query.
  if (bytes > UINT32_MAX) {
    Log(LOG_ERR, "[ERROR] invalid flow record count %llu\n",
        static_cast<unsigned long long>(wanted));
    return FW_STATUS_IOCTL_FAILED;
  }
  std::vector<uint8_t>& buffer = receive != nullptr ? *receive : mReceive;
  // Zeroing the whole buffer means that room the device leaves unfilled reads as zeros and not as
  // records of an earlier gather.
  buffer.assign(static_cast<size_t>(bytes), 0);
  ByteOrder::LE::put8(query, FlowQuery::kPhase, FlowQuery::kPhaseRecords);
  ByteOrder::LE::put32(query, FlowQuery::kBufferSize, static_cast<uint32_t>(bytes));
  ByteOrder::LE::putPtr(query, FlowQuery::kBuffer, buffer.data());
  // The filter name and port are still in the block from the first request; only the phase and the
  // buffer fields were changed.
  status = issue(Requests::kFlowRecords, query, FlowQuery::kSize);
  if (status != FW_STATUS_OK) return status;

  // The counts may differ from the first answer, so the smaller sum is used. With 10 wanted and 12
  // now reported, only the 10 that fit are handed out; with 7 reported, only 7.
  const uint64_t got = countSum(query);
  *count = static_cast<uint32_t>(got < wanted ? got : wanted);
  *records = reinterpret_cast<FWFlowRecord_t*>(buffer.data() + FlowQuery::kBufferHeader);
  return FW_STATUS_OK;
}

// The record's first word decides what is sent. If it is zero, or the record is null, the block
// goes out with no data pointer and length 0; otherwise exclusionRecord must point to
// FWFlowExclusion_t::kSize readable bytes.
FWStatus_t CQrelFlowIoctl::setFlowExclusion(const char* filterName,
                                            const uint32_t* exclusionRecord) {
  uint8_t block[FlowConfig::kSize] = {};
  if (filterName)
    ByteOrder::LE::putText(block, FlowConfig::kFilterName, FlowConfig::kFilterNameWidth, filterName,
                           kNameChars);
  const uint32_t flags = exclusionRecord ? ByteOrder::LE::get32(exclusionRecord, 0) : 0;
  if (flags != 0) {
    ByteOrder::LE::put32(block, FlowConfig::kDataLength, FWFlowExclusion_t::kSize);
    ByteOrder::LE::putPtr(block, FlowConfig::kData, exclusionRecord);
  }
  const FWStatus_t status = issue(Requests::kSetFlowConfig, block, FlowConfig::kSize);
  if (status == FW_STATUS_OK && LogLevel(FW_LOG_FLOW) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Flow exclusion Flag 0x%x was set for filter %s.\n\n",
        LogName(FW_LOG_FLOW), flags, filterName ? filterName : "None");
  return status;
}

// The filter is named inside a separate filter record and not in the configuration block, whose
// own name field stays zero. Apart from the name, only the flow flags are set in that record.
FWStatus_t CQrelFlowIoctl::setFlowCollection(const char* filterName, uint32_t flags) {
  uint8_t filter[FilterRecord::kSize] = {};
  ByteOrder::LE::putText(filter, FilterRecord::kName, FilterRecord::kNameWidth,
                         filterName ? filterName : "", kNameChars);
  ByteOrder::LE::put32(filter, FilterRecord::kFlowFlags, flags);
  uint8_t block[FlowConfig::kSize] = {};
  ByteOrder::LE::put32(block, FlowConfig::kDataLength, FilterRecord::kSize);
  ByteOrder::LE::putPtr(block, FlowConfig::kData, filter);
  const FWStatus_t status = issue(Requests::kSetFilterFlags, block, FlowConfig::kSize);
  if (status == FW_STATUS_OK && LogLevel(FW_LOG_FLOW) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Flow collection flag 0x%x was set for filter %s.\n\n",
        LogName(FW_LOG_FLOW), flags, filterName ? filterName : "");
  return status;
}

// The block is sent as it stands and must be FlowConfig::kSize bytes long, with any pointer in it
// still valid.
FWStatus_t CQrelFlowIoctl::setFlowConfig(uint8_t* block) {
  if (!block) return FW_STATUS_INVALID_ARGUMENT;
  return issue(Requests::kSetFlowConfig, block, FlowConfig::kSize);
}

// The block is both input and output. The caller first sets the data pointer and the room behind
// it, as SyncFeatureFlags does, then reads the flags and the length from the same block.
FWStatus_t CQrelFlowIoctl::getFlowConfig(uint8_t* block) {
  if (!block) return FW_STATUS_INVALID_ARGUMENT;
  return issue(Requests::kGetFlowConfig, block, FlowConfig::kSize);
}

}  // namespace QrelFirewall
