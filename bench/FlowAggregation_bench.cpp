// Aggregation in a flow table: records gathered through the seam from an
// in-process kernel, in batches, until the table holds state.range(0)
// entries, every key distinct (mode 1 keeps them all).  The time per record
// should stay flat as the table grows.
//
// Every size gathers batches of the same size, so only the table's size
// differs between them.  Each iteration builds the table from empty, and
// the cost of faulting in fresh memory is counted alike at every size: the
// allocator's thresholds are pinned so that every large block (a chunk of
// entries, the receive buffer) is mapped anew rather than reused at small
// sizes only.  Reading out and freeing, the allocator's deferred part of
// freeing included, are not timed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "flow/FlowAggregationKey.h"
#include "flow/QrelFlowTable.h"
#include "platform/Platform.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWFlowRequests.h"

namespace {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;
using namespace QrelFirewall;

constexpr uint32_t kBatch = 1000;
constexpr int kFreshBlock = 128 * 1024;

// Answers request 22 with a batch of TCP flows, each from its own source.
class FlowSource : public Platform::Host {
 public:
  explicit FlowSource(uint32_t batch) : mBatch(batch) {}
  int openDevice(const std::string&, int) override { return 0; }
  void hypervisorCall(Platform::HvCall&) override {}
  void deviceRequest(const std::string&, Platform::DeviceCall& call) override {
    uint8_t* block = call.block.data();
    LE::put32(block, FlowQuery::kInactiveCount, mBatch);
    if (block[FlowQuery::kPhase] != FlowQuery::kPhaseRecords) return;
    uint8_t* out = call.buffers.at(0).data() + FlowQuery::kBufferHeader;
    for (uint32_t i = 0; i < mBatch; ++i, ++mNext, out += FWFlowRecord_t::kSize) {
      std::memset(out, 0, FWFlowRecord_t::kSize);
      BE::put64(out, FlowRecord::kFlowId, mNext);
      out[FlowRecord::kRecordType] = FlowRecord::kInactive;
      out[FlowRecord::kProtocol] = 6;
      out[FlowRecord::kFamily] = FlowRecord::kFamilyIPv4;
      BE::put32(out, FlowRecord::kIPv4Area.source,
                0x0a000000u | static_cast<uint32_t>(mNext >> 16));
      BE::put32(out, FlowRecord::kIPv4Area.dest, 0x0a640001u);
      BE::put16(out, FlowRecord::kIPv4Area.sourcePort, static_cast<uint16_t>(mNext));
      BE::put16(out, FlowRecord::kIPv4Area.destPort, 443);
      LE::put64(out, FlowRecord::kBytesIn, 1500);
    }
  }

 private:
  uint32_t mBatch;
  uint64_t mNext = 0;
};

void BM_FlowAggregation(benchmark::State& state) {
  const auto entries = static_cast<uint32_t>(state.range(0));
  const uint32_t mask = AggregationMask::kOn | AggregationMask::kSource | AggregationMask::kDest |
                        AggregationMask::kSourcePort | AggregationMask::kDestPort;
  mallopt(M_MMAP_THRESHOLD, kFreshBlock);
  mallopt(M_TRIM_THRESHOLD, kFreshBlock);
  FW_SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, 1);
  const uint32_t batch = entries < kBatch ? entries : kBatch;
  FlowSource kernel(batch);
  Platform::installHost(&kernel);
  for (auto _ : state) {
    state.PauseTiming();
    auto table = std::make_unique<CQrelFlowTable>("50123456-789a-bcde-f012-3456789abcde", 1);
    state.ResumeTiming();
    uint32_t recent = 0;
    for (uint32_t added = 0; added < entries; added += batch)
      table->addFlows("bench", mask, 0, 1, &recent);
    // Reading out and freeing are not aggregation.
    state.PauseTiming();
    {
      std::vector<tarn::FlowRecord> out;
      table->getFlowRecords(&out, mask);
      if (out.size() < entries) state.SkipWithError("entries were lost");
    }
    table.reset();
    // The allocator defers part of freeing: a million freed read-out
    // messages would be merged at the next large allocation, inside the
    // next timed gather.  Finishing it here keeps that cost out, and gives
    // the heap's free memory back, so the next table starts fresh at every size.
    malloc_trim(0);
    state.ResumeTiming();
  }
  Platform::installHost(nullptr);
  FW_ResetFeatureFlags();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entries);
}

}  // namespace

BENCHMARK(BM_FlowAggregation)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
