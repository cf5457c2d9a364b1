// Rule records to rule text: what every rule listing does per rule.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionPlain.h"
#include "qrelfw/FWRender.h"

using namespace QrelFirewall;

// Renders an array of serialised rules as text in one call per iteration. The rules are built as
// objects and written into raw records before timing starts, so only the conversion from record to
// text is measured.
static void BM_RuleRecordToText(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<FWRule_t> records(count);
  for (size_t i = 0; i < count; ++i) {
    CQrelFWRule rule(static_cast<uint32_t>(i + 1), 1, 1, new CQrelFWProtocol(true, 6, true, false),
                     nullptr, new CQrelFWAddressIPv4("10.0.0.1", false), nullptr, nullptr, nullptr,
                     new CQrelFWRuleActionDrop());
    rule.toMessage(records[i].raw, sizeof records[i].raw, nullptr);
  }
  // The buffer allows 128 characters per rule, so 1000 rules share 128,000; it is allocated once,
  // outside the timed loop.
  std::vector<char> text(count * 128);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FW_GetRuleString(records.data(), static_cast<uint32_t>(count),
                                              text.data(), static_cast<uint32_t>(text.size())));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_RuleRecordToText)->Arg(1)->Arg(1000);
