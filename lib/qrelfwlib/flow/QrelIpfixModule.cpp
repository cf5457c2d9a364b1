/*
 * Turns flow records into deltas against the last report and sends them in packets. addRecords
 * queues due updates of active flows in mDueUpdates and first sightings and ended flows in
 * mPending. send writes the templates, turns the sent tables over, then sends the due updates on
 * each call and the pending records only now and then. sendRecords notes in mSent what was
 * reported, which is where lastReport finds the base for the next delta. The two queues and tables
 * have no lock of their own, so addRecords and send must not overlap.
 */
#include "flow/QrelIpfixModule.h"

#include <ctime>

#include "byteorder/ByteOrder.h"
#include "flow/QrelIpfixCollectorManager.h"
#include "flow/QrelIpfixPacket.h"
#include "qrelfw/FWFlowRecord.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace F = FlowRecord;
namespace LE = ByteOrder::LE;

namespace {

int64_t systemNow() {
  return static_cast<int64_t>(std::time(nullptr));
}

// The result is also the key of the record maps and selects the packet's template. Records of
// another family give kIpfixTemplateNone, which addRecords skips without a log line.
int templateType(const uint8_t* record) {
  switch (record[F::kFamily]) {
    case F::kFamilyIPv4:
      return kIpfixTemplateIPv4;
    case F::kFamilyIPv6:
      return kIpfixTemplateIPv6;
    default:
      return kIpfixTemplateNone;
  }
}

bool knownRecordType(uint8_t type) {
  return type >= 1 && type <= 6;
}

// A counter below the last report means the kernel started it again: the
// whole value is the delta.
uint64_t delta(uint64_t now, uint64_t last) {
  // With 1000 last reported, a counter of 1500 gives 500 and a restarted one of 200 gives 200. A
  // flow not reported before has a base of 0 and so gives its whole count.
  return now >= last ? now - last : now;
}

size_t recordCount(const IpfixRecordMap& records) {
  size_t n = 0;
  for (const auto& [type, flows] : records) n += flows.size();
  return n;
}

void putRecord(IpfixRecordMap& map, int type, uint64_t flowId, const CQrelIpfixRecord& record) {
  // A later record of the same flow replaces the one queued in this map. That loses no traffic, as
  // deltas run from the last report and not from the previous gather: from a base of 100, counters
  // of 150 and then 180 queue 50 and then 80.
  map[type].insert_or_assign(flowId, record);
}

}  // namespace

CQrelIpfixModule::CQrelIpfixModule(CQrelIpfixCollectorManager* collectors)
    : mCollectors(collectors), mNow(systemNow) {}

CQrelIpfixModule::~CQrelIpfixModule() = default;

// Looking up is also what keeps an entry alive: a hit in mSent moves it to mNextSent, which
// becomes mSent at the next send. What is left in mSent by then belongs to flows no gather has
// seen since the last send.
bool CQrelIpfixModule::lastReport(uint64_t flowId, IpfixSentEntry* last) {
  if (mSent) {
    auto found = mSent->find(flowId);
    if (found != mSent->end()) {
      *last = found->second;
      // Made only while mSent exists, so send, which turns over only when there is an mSent,
      // cannot leave a filled mNextSent behind.
      if (!mNextSent) mNextSent = std::make_unique<IpfixSentTable>();
      mNextSent->insert_or_assign(flowId, found->second);
      mSent->erase(found);
      return true;
    }
  }
  // Carried over by an earlier gather since the last send.
  if (mNextSent) {
    auto found = mNextSent->find(flowId);
    if (found != mNextSent->end()) {
      *last = found->second;
      return true;
    }
  }
  return false;
}

void CQrelIpfixModule::addRecords(const FWFlowRecord_t* records, uint32_t count,
                                  const char* vnicText, uint32_t activeTimeoutSeconds) {
  if (LogLevel(FW_LOG_IPFIX) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] AddRecords() flowCount: %d\n", LogName(FW_LOG_IPFIX),
        static_cast<int>(count));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(records);
  uint8_t vnicUuid[16];
  bool vnicParsed = false;
  int64_t now = mNow();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = bytes + static_cast<size_t>(i) * FWFlowRecord_t::kSize;
    int type = templateType(r);
    if (type == kIpfixTemplateNone) continue;
    uint8_t recordType = r[F::kRecordType];
    if (!knownRecordType(recordType)) {
      Log(LOG_WARNING, "[WARN] Flow record of unknown type %u not exported\n", recordType);
      continue;
    }
    // The text is parsed at most once per batch, at the first record that can be exported; a batch
    // without such a record does not touch it.
    if (!vnicParsed) {
      CQrelIpfixRecord::parseVnicUuid(vnicText, vnicUuid);
      vnicParsed = true;
    }
    uint64_t flowId = LE::get64(r, F::kFlowId);
    IpfixSentEntry last{0, 0, 0};
    // Needed for ended flows and for updates not yet due as well, because the call carries the
    // flow's entry into the next table.
    bool reported = lastReport(flowId, &last);
    uint64_t bytesDelta = delta(LE::get64(r, F::kBytesIn), last.bytesIn);
    uint64_t packetsDelta = delta(LE::get64(r, F::kPacketsIn), last.packetsIn);

    if (recordType != F::kActive) {
      putRecord(mPending, type, flowId,
                CQrelIpfixRecord(r, vnicUuid, packetsDelta, bytesDelta, false));
    } else if (reported) {
      int64_t since = now - last.reportTime;
      // With a timeout of 300 and a report at 1000, a record at 1299 is passed over and one at
      // 1300 is queued. What is passed over stays in the counters and comes out in a later delta.
      // A clock set back makes the difference negative, so the update waits.
      if (since >= 0 && since >= static_cast<int64_t>(activeTimeoutSeconds))
        putRecord(mDueUpdates, type, flowId,
                  CQrelIpfixRecord(r, vnicUuid, packetsDelta, bytesDelta, true));
    } else {
      putRecord(mPending, type, flowId,
                CQrelIpfixRecord(r, vnicUuid, packetsDelta, bytesDelta, false));
    }
  }
}

void CQrelIpfixModule::send(uint32_t observationDomainId) {
  if (mCollectors) {
    // Templates go out on every call, ahead of the data and even with nothing queued, since an
    // IPFIX collector cannot decode a data set before it knows its template.
    CQrelIpfixPacket templates;
    templates.writeTemplates(observationDomainId);
    mCollectors->send(templates.data(), templates.length(), true);
  }
  if (mSent) {
    if (LogLevel(FW_LOG_IPFIX) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Old: %d New:%d\n", LogName(FW_LOG_IPFIX),
          static_cast<int>(mSent->size()), mNextSent ? static_cast<int>(mNextSent->size()) : 0);
    // Entries not carried over are dropped here. With none carried over mSent becomes null, and
    // sendRecords makes a new table when it reports an active flow.
    mSent = std::move(mNextSent);
  }
  // Must follow the turnover: sendRecords writes its new entries to mSent, and a turnover
  // afterwards would replace them with the older carried ones.
  sendRecords(mDueUpdates, observationDomainId);
  ++mSendCalls;
  // Counts both families together: 2500 records wait, 2501 go out at once. Otherwise they leave on
  // calls 6, 12 and so on.
  if (recordCount(mPending) > kPendingBatch || mSendCalls % kPendingEvery == 0)
    sendRecords(mPending, observationDomainId);
}

void CQrelIpfixModule::flush(CQrelIpfixPacket& packet) {
  mCollectors->send(packet.data(), packet.length(), false);
}

void CQrelIpfixModule::fillAndSend(const IpfixRecordMap& records, uint32_t observationDomainId) {
  if (!mCollectors) throw CUnsupportedException(6, "Collector Manager not instantiated");
  CQrelIpfixPacket packet;
  for (const auto& [type, flows] : records) {
    for (const auto& [flowId, record] : flows) {
      // When a record does not fit, the full packet is sent and the record starts an emptied one.
      // addRecord then throws if even that has no room.
      if (packet.tryAddRecord(type, record, observationDomainId)) continue;
      flush(packet);
      packet.reset();
      packet.addRecord(type, record, observationDomainId);
    }
  }
  if (packet.length() > IpfixHeader::kSize) flush(packet);
}

void CQrelIpfixModule::sendRecords(IpfixRecordMap& records, uint32_t observationDomainId) {
  if (recordCount(records) == 0) return;
  if (LogLevel(FW_LOG_IPFIX) > 0) {
    if (mSent)
      Log(LOG_DEBUG, "[DEBUG(%s)] SentTable: %d\n", LogName(FW_LOG_IPFIX),
          static_cast<int>(mSent->size()));
    Log(LOG_DEBUG, "[DEBUG(%s)] Tablesize to be sent: %d\n", LogName(FW_LOG_IPFIX),
        static_cast<int>(recordCount(records)));
  }
  try {
    fillAndSend(records, observationDomainId);
  } catch (const CQrelFWException& e) {
    // The sent table below is brought up to date even when a send fails.
    LogError("[ERROR] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
  }
  // One time, taken after sending, serves for the whole map and starts the timeout of each active
  // flow again.
  int64_t now = mNow();
  for (const auto& [type, flows] : records) {
    for (const auto& [flowId, record] : flows) {
      // The old entry goes in either case and only active records get a new one, so an ended flow
      // leaves the table with its final report.
      if (mSent) mSent->erase(flowId);
      if (!record.isActive()) continue;
      if (!mSent) mSent = std::make_unique<IpfixSentTable>();
      (*mSent)[flowId] = {now, record.fields().packetsIn, record.fields().bytesIn};
    }
  }
  records.clear();
  if (LogLevel(FW_LOG_IPFIX) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] SentTable: %d\n", LogName(FW_LOG_IPFIX),
        mSent ? static_cast<int>(mSent->size()) : 0);
}

}  // namespace QrelFirewall
