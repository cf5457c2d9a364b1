// The export module: turns the kernel's flow records into IPFIX data records
// with per-flow deltas, queues them and sends them through the collectors.
//
// A flow first seen active is reported at once (created); while it stays
// active an update goes out at most once per active flow timeout; when it
// ends, is dropped or rejected its final delta goes out.  The sent table
// remembers the counters each live flow was last reported at; flows not
// seen between two sends drop out of it at the second turnover.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "flow/QrelIpfixRecord.h"

struct FWFlowRecord_t;

namespace QrelFirewall {

class CQrelIpfixCollectorManager;
class CQrelIpfixPacket;

struct IpfixSentEntry {
  int64_t reportTime;
  uint64_t packetsIn;
  uint64_t bytesIn;
};
using IpfixSentTable = std::map<uint64_t, IpfixSentEntry>;
// Template type (1 IPv4, 2 IPv6) to flow id to record.
using IpfixRecordMap = std::map<int, std::map<uint64_t, CQrelIpfixRecord>>;

class CQrelIpfixModule {
 public:
  static constexpr size_t kPendingBatch = 2500;
  static constexpr uint32_t kPendingEvery = 6;

  explicit CQrelIpfixModule(CQrelIpfixCollectorManager* collectors);
  ~CQrelIpfixModule();
  CQrelIpfixModule(const CQrelIpfixModule&) = delete;
  CQrelIpfixModule& operator=(const CQrelIpfixModule&) = delete;

  void addRecords(const FWFlowRecord_t* records, uint32_t count, const char* vnicText,
                  uint32_t activeTimeoutSeconds);
  void send(uint32_t observationDomainId);

  // Tests move time on; the default is the system clock.
  void setClock(int64_t (*now)()) { mNow = now; }

  const IpfixRecordMap& dueUpdates() const { return mDueUpdates; }
  const IpfixRecordMap& pending() const { return mPending; }
  const IpfixSentTable* sentTable() const { return mSent.get(); }
  const IpfixSentTable* nextSentTable() const { return mNextSent.get(); }

 private:
  // The counters a flow was last reported at, carried into the next sent
  // table; false when it was not reported since the last turnover but one.
  bool lastReport(uint64_t flowId, IpfixSentEntry* last);
  void sendRecords(IpfixRecordMap& records, uint32_t observationDomainId);
  void fillAndSend(const IpfixRecordMap& records, uint32_t observationDomainId);
  void flush(CQrelIpfixPacket& packet);

  IpfixRecordMap mDueUpdates;
  IpfixRecordMap mPending;
  std::unique_ptr<IpfixSentTable> mSent;
  std::unique_ptr<IpfixSentTable> mNextSent;
  uint32_t mSendCalls = 0;
  CQrelIpfixCollectorManager* mCollectors;
  int64_t (*mNow)();
};

}  // namespace QrelFirewall
