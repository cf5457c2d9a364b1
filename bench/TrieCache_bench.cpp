// The prefix trie and the rule caches at ruleset scale: 100k random
// prefixes, and 100k rules looked up per vNIC against the plain scan over
// every rule that the caches replace.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWLog.h"
#include "trie/QrelFWRuleCache.h"
#include "trie/QrelTrie.h"
#include "trie/QrelTrieQueue.h"

using namespace QrelFirewall;

namespace {

// Measures a prefix trie and the rule caches built for layer 2 and layer 3. The trie runs insert
// random prefixes and look up full-length hosts. The cache runs share one lazily built ruleset per
// layer, so cached lookups and the linear scan work on the same rules and vNIC addresses. Fixed
// seeds make the data repeat from run to run.
constexpr int kCount = 100000;

// Random prefixes of the family, lengths spread over the usual networks.
std::vector<TrieKey_t> randomPrefixes(unsigned bits, unsigned seed) {
  std::mt19937 r(seed);
  std::vector<TrieKey_t> keys(kCount);
  for (auto& key : keys) {
    for (auto& byte : key.data) byte = static_cast<uint8_t>(r());
    // Lengths run from half the width to the full width: 16 to 32 for 32 bits, 64 to 128 for 128
    // bits.
    key.len = static_cast<uint8_t>(bits / 2 + r() % (bits / 2 + 1));
  }
  return keys;
}

Trie_t* buildTrie(const std::vector<TrieKey_t>& keys, bool pool) {
  TrieOps_t ops = BitTrieQueueOps();
  Trie_t* trie = TrieCreate(2, pool, false, &ops);
  // Values start at 1 so that the first key does not store a null pointer.
  for (size_t i = 0; i < keys.size(); ++i)
    TrieInsert(trie, &keys[i], reinterpret_cast<const void*>(i + 1));
  return trie;
}

void BM_TrieCache_TrieInsert(benchmark::State& state) {
  auto keys = randomPrefixes(static_cast<unsigned>(state.range(0)), 1);
  for (auto _ : state) {
    // Building and destroying both fall inside the timed loop, so the figure per item includes
    // teardown.
    Trie_t* trie = buildTrie(keys, state.range(1) != 0);
    benchmark::DoNotOptimize(trie);
    TrieDestroy(trie);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TrieCache_TrieInsert)
    ->ArgNames({"bits", "pool"})
    ->Args({32, 0})
    ->Args({32, 1})
    ->Args({128, 1})
    ->Unit(benchmark::kMillisecond);

void BM_TrieCache_TrieFind(benchmark::State& state) {
  unsigned bits = static_cast<unsigned>(state.range(0));
  auto keys = randomPrefixes(bits, 1);
  Trie_t* trie = buildTrie(keys, true);
  // A different seed from the trie's keys makes these lookups independent of the inserted
  // prefixes.
  auto hosts = randomPrefixes(bits, 2);
  for (auto& host : hosts) host.len = static_cast<uint8_t>(bits);
  size_t i = 0;
  TrieQueue_t found;
  for (auto _ : state) {
    // Matches are cleared before each search so that they do not pile up across iterations.
    found.clear();
    benchmark::DoNotOptimize(TrieFind(trie, &hosts[i++ % hosts.size()], false, &found));
  }
  state.SetItemsProcessed(state.iterations());
  TrieDestroy(trie);
}
BENCHMARK(BM_TrieCache_TrieFind)->ArgName("bits")->Arg(32)->Arg(128);

// 100k rules between hosts and networks of 10.0.0.0/8 (or MACs of one
// block), one in a hundred global; vNIC addresses from the same space.
struct Ruleset {
  FWRuleCacheRules_t rules;
  FWRuleCacheContainers_t containers;
  FWRuleCacheComposites_t composites;
  std::vector<FWAddress_t> vnics;
};

FWAddress_t randomAddress(std::mt19937& r, bool layer3, bool host) {
  FWAddress_t a{};
  if (!layer3) {
    a.setType(FW_ADDR_ETHER);
    // Only the last 18 bits vary, giving 262,144 possible MACs, few enough that rules and vNICs
    // can share addresses.
    uint8_t bytes[6] = {0x02,
                        0,
                        0,
                        static_cast<uint8_t>(r() % 4),
                        static_cast<uint8_t>(r()),
                        static_cast<uint8_t>(r())};
    std::memcpy(a.payload(), bytes, 6);
    return a;
  }
  // Keeps 24 random bits under a first byte of 10, stored big-endian.
  ByteOrder::BE::put32(a.payload(), 0, 0x0a000000u | (r() & 0x00ffffffu));
  // With host set, the address is always a single IPv4 address; otherwise about half become
  // networks.
  if (host || r() % 2) {
    a.setType(FW_ADDR_IPV4);
  } else {
    a.setType(FW_ADDR_IPV4_CIDR);
    // The remainder is 0 to 16, so prefixes run from 16 to 32.
    a.raw[FWAddress_t::kIPv4PrefixOffset] = static_cast<uint8_t>(16 + r() % 17);
  }
  return a;
}

const Ruleset& ruleset(bool layer3) {
  static std::unique_ptr<Ruleset> sets[2];
  auto& set = sets[layer3];
  // Later calls for the same layer return the stored set, which spares the other benchmarks the
  // cost of generating it again.
  if (set) return *set;
  set = std::make_unique<Ruleset>();
  std::mt19937 r(layer3 ? 3 : 2);
  for (int i = 0; i < kCount; ++i) {
    auto rule = std::make_unique<PBRule_t>();
    rule->index = static_cast<uint32_t>(i);
    FWAddress_t src = randomAddress(r, layer3, false);
    FWAddress_t dst = randomAddress(r, layer3, false);
    if (i % 100 == 0) dst = FWAddress_t{};  // any: global
    // The scan benchmark reads the source and destination back from these same offsets, 12 and 52,
    // so both places must change together.
    std::memcpy(rule->rule.raw + 12, src.raw, FWAddress_t::kSize);
    std::memcpy(rule->rule.raw + 52, dst.raw, FWAddress_t::kSize);
    ByteOrder::LE::put8(rule->rule.raw, 236, layer3 ? 0x13 : 0x03);
    set->rules.push_back(std::move(rule));
  }
  for (int i = 0; i < 1000; ++i) set->vnics.push_back(randomAddress(r, layer3, true));
  return *set;
}

std::unique_ptr<CQrelFWRuleCache> buildCache(const Ruleset& set, bool layer3) {
  auto cache = CQrelFWRuleCacheFactory::newRuleCache(layer3 ? FW_RULE_CACHE_L3 : FW_RULE_CACHE_L2);
  cache->addRules(set.rules, set.containers, set.composites);
  return cache;
}

void BM_TrieCache_CacheBuild(benchmark::State& state) {
  bool layer3 = state.range(0) == 3;
  const Ruleset& set = ruleset(layer3);
  // The returned cache is a temporary destroyed in each iteration, so its destruction is timed
  // along with the build.
  for (auto _ : state) benchmark::DoNotOptimize(buildCache(set, layer3));
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TrieCache_CacheBuild)->ArgName("layer")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void discardLog(const char*, va_list) {}

// Log lines go to a host's hook, not the system log, as in a host process.
void BM_TrieCache_GetRulesPerVnic(benchmark::State& state) {
  bool layer3 = state.range(0) == 3;
  SetLogHooks(discardLog, discardLog);
  const Ruleset& set = ruleset(layer3);
  auto cache = buildCache(set, layer3);
  std::vector<const PBRule_t*> out;
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through the 1000 vNICs, one per lookup, so the result is not the cost of a single
    // address.
    std::vector<const FWAddress_t*> vnic{&set.vnics[i++ % set.vnics.size()]};
    cache->getRules(vnic, out);
    benchmark::DoNotOptimize(out.data());
  }
  SetLogHooks(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrieCache_GetRulesPerVnic)->ArgName("layer")->Arg(2)->Arg(3);

// What a vNIC costs without a cache: every rule's two sides tested.
bool sideConcerns(const FWAddress_t& side, const FWAddress_t& vnic) {
  switch (side.type()) {
    case FW_ADDR_ETHER:
      return std::memcmp(side.payload(), vnic.payload(), 6) == 0;
    case FW_ADDR_IPV4:
      return std::memcmp(side.payload(), vnic.payload(), 4) == 0;
    case FW_ADDR_IPV4_CIDR: {
      unsigned prefix = side.raw[FWAddress_t::kIPv4PrefixOffset];
      uint32_t mask = prefix == 0 ? 0 : ~0u << (32 - prefix);
      return ((ByteOrder::BE::get32(side.payload(), 0) ^ ByteOrder::BE::get32(vnic.payload(), 0)) &
              mask) == 0;
    }
    // An address type not handled above counts as matching every vNIC.
    default:
      return true;
  }
}

void BM_TrieCache_LinearScanPerVnic(benchmark::State& state) {
  bool layer3 = state.range(0) == 3;
  const Ruleset& set = ruleset(layer3);
  std::vector<const PBRule_t*> out;
  size_t i = 0;
  for (auto _ : state) {
    const FWAddress_t& vnic = set.vnics[i++ % set.vnics.size()];
    out.clear();
    for (const auto& rule : set.rules) {
      FWAddress_t src, dst;
      std::memcpy(src.raw, rule->rule.raw + 12, FWAddress_t::kSize);
      std::memcpy(dst.raw, rule->rule.raw + 52, FWAddress_t::kSize);
      // A rule is taken once even when both of its sides match, because the test is a single
      // condition.
      if (sideConcerns(src, vnic) || sideConcerns(dst, vnic)) out.push_back(rule.get());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrieCache_LinearScanPerVnic)->ArgName("layer")->Arg(2)->Arg(3);

}  // namespace
