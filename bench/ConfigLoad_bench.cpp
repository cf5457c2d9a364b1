// Loading the daemon's ruleset file: scripts/gen-ruleset's 100,000 rules in
// the compressed file form, loaded as a ruleset configuration (inflate,
// parse, convert every rule, prepare the containers; freeing it is not
// timed), against the bare read, inflate and parse of the same file.  The
// ratio of their CPU times is BM_ConfigLoad's "load/bare" counter; the peak
// resident growth of the first load is reported beside the plain message size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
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

std::unique_ptr<QrelFirewall::CQrelFWProtoBufRuleSet> fullLoad(benchmark::State& state,
                                                               const std::string& path) {
  try {
    return std::make_unique<QrelFirewall::CQrelFWProtoBufRuleSet>(path.c_str());
  } catch (...) {
    state.SkipWithError("the ruleset does not load");
    return nullptr;
  }
}

// The thread's CPU time: other load on a shared machine does not bend the ratio.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A byte count of /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
long statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, std::strlen(field), field) == 0)
      return std::atol(line.c_str() + std::strlen(field)) * 1024L;
  return -1;
}

long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

// How far one load raises the resident peak above what stood before it.  The
// kernel's peak mark is reset first, so that benchmarks run before this one
// do not hide the growth; where it cannot be, the process's peak serves.
long loadPeakGrowth(benchmark::State& state, const std::string& path) {
  bool reset = false;
  if (std::ofstream clear("/proc/self/clear_refs"); clear << "5" << std::flush) reset = true;
  const long before = reset ? statusBytes("VmRSS:") : peakResidentBytes();
  auto loaded = fullLoad(state, path);
  const long peak = reset ? statusBytes("VmHWM:") : peakResidentBytes();
  return before < 0 || peak < 0 ? 0 : peak - before;
}

void BM_ConfigLoad(benchmark::State& state) {
  const std::string& path = rulesetFile();
  // Taken once, by the first load of the process: later ones reuse what the
  // allocator kept of earlier ones, and the bare loads peak on their own.
  static const long growth = loadPeakGrowth(state, path);
  double loadTime = 0, bareTime = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    auto loaded = fullLoad(state, path);
    loadTime += cpuSeconds() - start;
    // Freeing the loaded ruleset is no part of loading it.
    state.PauseTiming();
    loaded.reset();
    start = cpuSeconds();
    bareLoad(state, path);
    bareTime += cpuSeconds() - start;
    state.ResumeTiming();
  }
  std::string file = readFile(path);
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(kRules) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  state.counters["load/bare"] = bareTime > 0 ? loadTime / bareTime : 0;
  state.counters["file_bytes"] = static_cast<double>(file.size());
  const double plain = static_cast<double>(ByteOrder::LE::get32(file.data(), 4));
  state.counters["plain_bytes"] = plain;
  state.counters["peak_rss_growth"] = static_cast<double>(growth);
  state.counters["growth/plain"] = plain > 0 ? static_cast<double>(growth) / plain : 0;
}
BENCHMARK(BM_ConfigLoad)->Unit(benchmark::kMillisecond);

void BM_ConfigBareInflateParse(benchmark::State& state) {
  const std::string& path = rulesetFile();
  for (auto _ : state) bareLoad(state, path);
}
BENCHMARK(BM_ConfigBareInflateParse)->Unit(benchmark::kMillisecond);

}  // namespace
