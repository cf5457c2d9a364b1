// Loading the daemon's ruleset file: scripts/gen-ruleset's 100,000 rules in
// the compressed file form, loaded as a ruleset configuration (inflate,
// parse, convert every rule, prepare the containers), against the bare
// inflate and parse of the same file.  The load's time over the bare time is
// the "load/bare" counter of BM_ConfigLoad; the peak resident growth of one
// load is reported beside the plain message size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "byteorder/ByteOrder.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "lib/qrelfwlib/tarn.pb.h"

namespace {

constexpr int kRules = 100000;

const std::string& rulesetFile() {
  static const std::string path = [] {
    std::string out = "/dev/shm/qrelbench-ruleset." + std::to_string(getpid()) + ".dat";
    const std::string command = std::string("python3 ") + QREL_GEN_RULESET + " " +
                                std::to_string(kRules) + " --dat " + out + " --protoc " +
                                QREL_PROTOC;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("gen-ruleset failed");
    std::atexit([] { unlink(rulesetFile().c_str()); });
    return out;
  }();
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What any reader of the file must do at least: read, inflate, parse.
void bareLoad(benchmark::State& state, const std::string& path) {
  std::string file = readFile(path);
  uLongf plain = ByteOrder::LE::get32(file.data(), 4);
  std::unique_ptr<Bytef[]> out(new Bytef[plain]);
  if (uncompress(out.get(), &plain, reinterpret_cast<const Bytef*>(file.data()) + 8,
                 file.size() - 8) != Z_OK)
    state.SkipWithError("the file does not inflate");
  tarn::RuleSet rset;
  if (!rset.ParseFromArray(out.get(), static_cast<int>(plain)))
    state.SkipWithError("the message does not parse");
  benchmark::DoNotOptimize(rset.rule_size());
}

void fullLoad(benchmark::State& state, const std::string& path) {
  try {
    QrelFirewall::CQrelFWProtoBufRuleSet rs(path.c_str());
    benchmark::DoNotOptimize(rs.l3Rules().size());
  } catch (...) {
    state.SkipWithError("the ruleset does not load");
  }
}

double seconds(benchmark::State& state, void (*load)(benchmark::State&, const std::string&),
               const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  load(state, path);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

void BM_ConfigLoad(benchmark::State& state) {
  const std::string& path = rulesetFile();
  static const long peakBefore = peakResidentBytes();
  double loadTime = 0, bareTime = 0;
  for (auto _ : state) {
    loadTime += seconds(state, fullLoad, path);
    state.PauseTiming();
    bareTime += seconds(state, bareLoad, path);
    state.ResumeTiming();
  }
  std::string file = readFile(path);
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(kRules) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  state.counters["load/bare"] = bareTime > 0 ? loadTime / bareTime : 0;
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["plain_bytes"] = static_cast<double>(ByteOrder::LE::get32(file.data(), 4));
  state.counters["peak_rss_growth"] = static_cast<double>(peakResidentBytes() - peakBefore);
}
BENCHMARK(BM_ConfigLoad)->Unit(benchmark::kMillisecond);

void BM_ConfigBareInflateParse(benchmark::State& state) {
  const std::string& path = rulesetFile();
  for (auto _ : state) bareLoad(state, path);
}
BENCHMARK(BM_ConfigBareInflateParse)->Unit(benchmark::kMillisecond);

}  // namespace
