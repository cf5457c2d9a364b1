// Hashing and range splitting: the address-set paths call these per member.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "support/QrelFWHash.h"
#include "support/QrelFWRange.h"

using namespace QrelFirewall;

static void BM_HashLittle2(benchmark::State& state) {
  std::vector<uint8_t> key(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hashlittle2(key.data(), static_cast<uint32_t>(key.size()), 1, 2));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HashLittle2)->Arg(16)->Arg(84)->Arg(4096);

static bool countBlock(void* context, in_addr, unsigned) {
  ++*static_cast<int*>(context);
  return true;
}

// The worst case for splitting: a range that needs the most networks.
static void BM_Ipv4RangeToNetworks(benchmark::State& state) {
  in_addr start, end;
  inet_pton(AF_INET, "0.0.0.1", &start);
  inet_pton(AF_INET, "255.255.255.254", &end);
  for (auto _ : state) {
    int blocks = 0;
    ipv4range2cidr(start, end, &blocks, countBlock);
    benchmark::DoNotOptimize(blocks);
  }
}
BENCHMARK(BM_Ipv4RangeToNetworks);
