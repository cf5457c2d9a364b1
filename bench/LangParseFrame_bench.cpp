// The rule language end to end: scripts/gen-rules' 100,000 rules parsed into
// a command list (FW_LoadConfigString), then framed into a file channel on
// tmpfs (FW_EvaluateConfigFile); and the same rules loaded from a file.  Counters: rules per
// second, the bytes framed, and the growth of the process's peak resident size over one pass of
// parse and framing against those bytes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "qrelfw/FWConfigText.h"

namespace {

constexpr int kRules = 100000;

const std::string& generatedRules() {
  static const std::string text = [] {
    std::string out;
    const std::string command =
        std::string("python3 ") + QREL_GEN_RULES + " " + std::to_string(kRules);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run gen-rules");
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    if (pclose(pipe) != 0 || out.empty()) throw std::runtime_error("gen-rules failed");
    return out;
  }();
  return text;
}

long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

std::string outputPath() {
  return "/dev/shm/qrelbench-frames." + std::to_string(getpid());
}

FWFileHandle_t parse(benchmark::State& state, const std::string& text) {
  FWLibHandle_t none = nullptr;
  FWFileHandle_t cmds = nullptr;
  if (FW_LoadConfigString(text.c_str(), &none, &cmds) != FW_STATUS_OK)
    state.SkipWithError("the generated rules do not parse");
  return cmds;
}

void BM_LangParse(benchmark::State& state) {
  const std::string& text = generatedRules();
  for (auto _ : state) {
    FWFileHandle_t cmds = parse(state, text);
    FW_FreeConfigFile(cmds);
  }
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(kRules) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
void BM_LangParseFrame(benchmark::State& state) {
  const std::string& text = generatedRules();
  const std::string path = outputPath();
  // The library runs this function several times (a trial pass first); the
  // peak of the process is reached in the first pass, so the growth is taken
  // from before that one.
  static const long peakBefore = peakResidentBytes();
  long outputBytes = 0;
  for (auto _ : state) {
    FWFileHandle_t cmds = parse(state, text);
    const char* options[] = {"FWIOFileName", path.c_str()};
    FWLibHandle_t lib = nullptr;
    if (FW_Initialize(FW_LIB_VERSION, "bench", FW_IO_FILE, 2, options, &lib) != FW_STATUS_OK) {
      state.SkipWithError("cannot open the file channel");
      break;
    }
    if (FW_EvaluateConfigFile(lib, cmds, nullptr, 0) != FW_STATUS_OK)
      state.SkipWithError("framing failed");
    FW_Exit(lib);
    FW_FreeConfigFile(cmds);
    state.PauseTiming();
    FILE* out = std::fopen(path.c_str(), "r");
    if (out != nullptr) {
      std::fseek(out, 0, SEEK_END);
      outputBytes = std::ftell(out);
      std::fclose(out);
    }
    unlink(path.c_str());
    state.ResumeTiming();
  }
  const long growth = peakResidentBytes() - peakBefore;
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(kRules) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  state.counters["out_bytes"] = static_cast<double>(outputBytes);
  state.counters["peak_rss_growth"] = static_cast<double>(growth);
  state.counters["growth/out"] =
      outputBytes > 0 ? static_cast<double>(growth) / static_cast<double>(outputBytes) : 0;
}
// The same rules loaded from a file on tmpfs (FW_LoadConfigFile), which a
// script this large is parsed from in parts, one for each processor.
void BM_LangLoadFile(benchmark::State& state) {
  const std::string& text = generatedRules();
  const std::string path = outputPath() + ".rules";
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    if (file != nullptr) std::fclose(file);
    state.SkipWithError("cannot write the rules file");
    return;
  }
  std::fclose(file);
  for (auto _ : state) {
    FWLibHandle_t none = nullptr;
    FWFileHandle_t cmds = nullptr;
    if (FW_LoadConfigFile(path.c_str(), &none, &cmds) != FW_STATUS_OK) {
      state.SkipWithError("the generated rules do not load");
      break;
    }
    FW_FreeConfigFile(cmds);
  }
  unlink(path.c_str());
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(kRules) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

// Before the parse-only run, so the peak it measures is its own.
BENCHMARK(BM_LangParseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LangParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LangLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
