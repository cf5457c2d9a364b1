// Kernel flow records for the flow layer's tests, written field by field, and
// an in-process kernel that answers request 22 with them.
#pragma once

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/RecordingHost_testutil.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWFlowRequests.h"

namespace QrelFirewall::testing {

class FlowRecordBuilder {
 public:
  FlowRecordBuilder() { std::memset(mRecord.raw, 0, sizeof mRecord.raw); }

  FlowRecordBuilder& flowId(uint64_t id) { return be64(FlowRecord::kFlowId, id); }
  FlowRecordBuilder& type(uint8_t t) { return u8(FlowRecord::kRecordType, t); }
  FlowRecordBuilder& protocol(uint8_t p) { return u8(FlowRecord::kProtocol, p); }
  FlowRecordBuilder& family(uint8_t f) { return u8(FlowRecord::kFamily, f); }
  FlowRecordBuilder& etherType(uint16_t e) {
    ByteOrder::BE::put16(mRecord.raw, FlowRecord::kEtherType, e);
    return *this;
  }
  FlowRecordBuilder& times(uint32_t start, uint32_t end) {
    ByteOrder::LE::put32(mRecord.raw, FlowRecord::kStartTime, start);
    ByteOrder::LE::put32(mRecord.raw, FlowRecord::kEndTime, end);
    return *this;
  }
  FlowRecordBuilder& macs(const std::vector<uint8_t>& source, const std::vector<uint8_t>& dest) {
    std::memcpy(mRecord.raw + FlowRecord::kSourceMac, source.data(), 6);
    std::memcpy(mRecord.raw + FlowRecord::kDestMac, dest.data(), 6);
    return *this;
  }
  FlowRecordBuilder& counters(uint64_t pktIn, uint64_t pktOut, uint64_t bytesIn,
                              uint64_t bytesOut) {
    ByteOrder::LE::put64(mRecord.raw, FlowRecord::kPacketsIn, pktIn);
    ByteOrder::LE::put64(mRecord.raw, FlowRecord::kPacketsOut, pktOut);
    ByteOrder::LE::put64(mRecord.raw, FlowRecord::kBytesIn, bytesIn);
    ByteOrder::LE::put64(mRecord.raw, FlowRecord::kBytesOut, bytesOut);
    return *this;
  }
  FlowRecordBuilder& rule(uint32_t id) {
    ByteOrder::LE::put32(mRecord.raw, FlowRecord::kRuleId, id);
    return *this;
  }
  FlowRecordBuilder& direction(uint8_t d) { return u8(FlowRecord::kDirection, d); }
  FlowRecordBuilder& byte(size_t off, uint8_t v) { return u8(off, v); }
  // Addresses as text, in the layout their family selects.
  FlowRecordBuilder& ipv4(const char* source, const char* dest, const char* middle = nullptr) {
    return addresses(AF_INET, FlowRecord::kIPv4Area, source, dest, middle);
  }
  FlowRecordBuilder& ipv6(const char* source, const char* dest, const char* middle = nullptr) {
    return addresses(AF_INET6, FlowRecord::kIPv6Area, source, dest, middle);
  }
  FlowRecordBuilder& ports(const FlowRecord::AreaLayout& layout, uint16_t source, uint16_t dest,
                           uint16_t middle = 0) {
    ByteOrder::BE::put16(mRecord.raw, layout.sourcePort, source);
    ByteOrder::BE::put16(mRecord.raw, layout.destPort, dest);
    ByteOrder::BE::put16(mRecord.raw, layout.middlePort, middle);
    return *this;
  }
  FlowRecordBuilder& states(const FlowRecord::AreaLayout& layout, uint16_t oneSide,
                            uint16_t otherSide) {
    ByteOrder::LE::put16(mRecord.raw, layout.stateOneSide, oneSide);
    ByteOrder::LE::put16(mRecord.raw, layout.stateOtherSide, otherSide);
    return *this;
  }
  FlowRecordBuilder& dpi(const FlowRecord::AreaLayout& layout, const std::string& text) {
    std::memset(mRecord.raw + layout.dpi, 0, FlowRecord::kDpiSize);
    std::memcpy(mRecord.raw + layout.dpi, text.data(),
                text.size() < FlowRecord::kDpiSize ? text.size() : FlowRecord::kDpiSize);
    return *this;
  }

  const FWFlowRecord_t& record() const { return mRecord; }
  operator const FWFlowRecord_t&() const { return mRecord; }

 private:
  FlowRecordBuilder& u8(size_t off, uint8_t v) {
    mRecord.raw[off] = v;
    return *this;
  }
  FlowRecordBuilder& be64(size_t off, uint64_t v) {
    ByteOrder::BE::put64(mRecord.raw, off, v);
    return *this;
  }
  FlowRecordBuilder& addresses(int af, const FlowRecord::AreaLayout& layout, const char* source,
                               const char* dest, const char* middle) {
    inet_pton(af, source, mRecord.raw + layout.source);
    inet_pton(af, dest, mRecord.raw + layout.dest);
    if (middle) inet_pton(af, middle, mRecord.raw + layout.middle);
    return *this;
  }

  FWFlowRecord_t mRecord;
};

// Answers request 22 with `records`: all counted as ended flows in phase 1,
// copied after the 20-byte prefix in phase 2.
class FlowKernel {
 public:
  FlowKernel() {
    mHost.answer = [this](Platform::DeviceCall& call) { answer(call); };
  }
  std::vector<FWFlowRecord_t> records;
  bool failing = false;

  size_t requests() const { return mHost.calls.size(); }
  const Platform::DeviceCall& call(size_t i) const { return mHost.calls.at(i); }

 private:
  void answer(Platform::DeviceCall& call) {
    if (failing) {
      call.result = -1;
      call.error = 5;
      return;
    }
    // Other requests (a flow exclusion, say) go through untouched: their
    // blocks are smaller than a query's.
    if (call.request != QrelFirewall::kReqFlowRecords) return;
    uint8_t* block = call.block.data();
    ByteOrder::LE::put32(block, FlowQuery::kInactiveCount, static_cast<uint32_t>(records.size()));
    if (block[FlowQuery::kPhase] != FlowQuery::kPhaseRecords) return;
    auto& buffer = call.buffers.at(0);
    size_t off = FlowQuery::kBufferHeader;
    for (const auto& r : records) {
      if (off + FWFlowRecord_t::kSize > buffer.size()) break;
      std::memcpy(buffer.data() + off, r.raw, FWFlowRecord_t::kSize);
      off += FWFlowRecord_t::kSize;
    }
  }

  RecordingHost mHost;
};

}  // namespace QrelFirewall::testing
