// A whole filter listing against the in-process simulated host: request
// marshalling through the seam, the model's answer and the printer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "FilterLookup.h"
#include "model/SimHost.h"

// Lists every filter of one simulated VM whose vNIC count is the benchmark argument, each vNIC
// carrying one filter. The host is loaded and installed before timing, so an iteration covers only
// the listing call and its printing.
static void BM_ListFilters(benchmark::State& state) {
  nlohmann::json host = {{"vms", nlohmann::json::array()}};
  nlohmann::json vnics = nlohmann::json::array();
  for (int i = 0; i < state.range(0); ++i) {
    vnics.push_back({{"index", i}, {"filters", {{{"agent", "ostrel-sfw"}, {"slot", 2}}}}});
  }
  host["vms"].push_back(
      {{"worldId", 1000}, {"uuid", "00112233-4455-6677-8899-aabbccddeeff"}, {"vnics", vnics}});
  Sim::SimHost sim;
  sim.load(host);
  Platform::installHost(&sim);
  FILE* saved = stdout;
  // The printed listing goes to the null device, which keeps terminal speed out of the timing;
  // stdout must be restored before the results are reported.
  stdout = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Qrelioctl::GetFilters(Qrelioctl::kListFilters, nullptr, nullptr, nullptr, true));
  }
  std::fclose(stdout);
  stdout = saved;
  Platform::installHost(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_ListFilters)->Arg(10)->Arg(1000);
