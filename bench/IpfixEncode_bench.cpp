// IPFIX encoding as the export module does it per record: build the data
// record from the kernel's flow record and add it to the message, starting a
// fresh message whenever one is full.  Nothing is sent.
#include <benchmark/benchmark.h>

#include <vector>

#include "byteorder/ByteOrder.h"
#include "flow/QrelIpfixPacket.h"
#include "flow/QrelIpfixRecord.h"
#include "qrelfw/FWFlowRecord.h"

using namespace QrelFirewall;
namespace F = FlowRecord;

static std::vector<uint8_t> kernelFlows(size_t count) {
  std::vector<uint8_t> bytes(count * FWFlowRecord_t::kSize, 0);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* r = bytes.data() + i * FWFlowRecord_t::kSize;
    bool v6 = i % 4 == 3;
    ByteOrder::BE::put64(r, F::kFlowId, i + 1);
    r[F::kRecordType] = i % 3 == 0 ? 1 : 2;
    r[F::kProtocol] = i % 2 ? 6 : 17;
    r[F::kFamily] = v6 ? F::kFamilyIPv6 : F::kFamilyIPv4;
    ByteOrder::LE::put64(r, F::kPacketsIn, i * 3);
    ByteOrder::LE::put64(r, F::kBytesIn, i * 1500);
    ByteOrder::LE::put32(r, F::kRuleId, static_cast<uint32_t>(i % 100));
  }
  return bytes;
}

static void BM_IpfixEncode(benchmark::State& state) {
  const size_t count = 4096;
  std::vector<uint8_t> flows = kernelFlows(count);
  uint8_t uuid[16];
  CQrelIpfixRecord::parseVnicUuid("00112233-4455-6677-8899-aabbccddeeff", uuid);
  CQrelIpfixPacket packet;
  size_t messages = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* r = flows.data() + i * FWFlowRecord_t::kSize;
      int type = r[F::kFamily] == F::kFamilyIPv6 ? kIpfixTemplateIPv6 : kIpfixTemplateIPv4;
      CQrelIpfixRecord record(r, uuid, 3, 4500, false);
      if (packet.tryAddRecord(type, record, 1)) continue;
      benchmark::DoNotOptimize(packet.data());
      packet.reset();
      ++messages;
      packet.addRecord(type, record, 1);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_IpfixEncode);
