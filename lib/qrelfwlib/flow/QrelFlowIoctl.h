// The flow requests of the firewall device: a filter's flow records (22),
// its flow configuration block (25 write, 26 read) and its collection flags
// (27).  A channel is opened per operation; records read through it live in
// its receive buffer, as long as the channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

class CQrelFlowIoctl {
 public:
  static const char* const ioctl_devname;

  CQrelFlowIoctl();
  explicit CQrelFlowIoctl(const char* device);
  ~CQrelFlowIoctl();
  CQrelFlowIoctl(const CQrelFlowIoctl&) = delete;
  CQrelFlowIoctl& operator=(const CQrelFlowIoctl&) = delete;

  // With all three counts zero, *count is left as it is and *records unset.
  // The records land in `receive` when given (a caller that gathers again
  // and again keeps its pages), else in the channel's own buffer.
  FWStatus_t getFlows(const char* vnicText, uint32_t vnicIndex, const char* filterName,
                      FWFlowRecord_t** records, uint32_t* count,
                      std::vector<uint8_t>* receive = nullptr);
  // filterName may be null: no filter named.
  FWStatus_t setFlowExclusion(const char* filterName, const uint32_t* exclusionRecord);
  FWStatus_t setFlowCollection(const char* filterName, uint32_t flags);
  FWStatus_t setFlowConfig(uint8_t* block);
  FWStatus_t getFlowConfig(uint8_t* block);

 private:
  FWStatus_t issue(uint32_t request, uint8_t* block, uint32_t length);

  std::string mDevice;
  int mFd;
  std::vector<uint8_t> mReceive;
};

}  // namespace QrelFirewall
