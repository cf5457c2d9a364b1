// The scanner's cost per byte on one 8 MiB token against its cost on 8 MiB
// of ordinary rule text (scripts/gen-rules' rules), from a string and from a
// stream.  A token longer than the scanner's buffer must cost about what the
// same bytes of ordinary text cost, not more with every byte it grows.
// Compare the bytes_per_second of the rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "qrelfw/FWConfigText.h"

namespace {

constexpr size_t kTokenBytes = 8 << 20;

// Whole rules of the generated script, up to about kTokenBytes.
const std::string& ordinaryText() {
  static const std::string text = [] {
    std::string out;
    const std::string command = std::string("python3 ") + QREL_GEN_RULES + " 100000";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run gen-rules");
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    if (pclose(pipe) != 0 || out.size() < kTokenBytes) throw std::runtime_error("gen-rules failed");
    out.resize(out.rfind("};\n", kTokenBytes) + 3);
    return out;
  }();
  return text;
}

enum Kind { kOrdinary, kBlockComment, kLineComment, kString, kNumber, kIdentifier };

std::string textOf(Kind kind) {
  switch (kind) {
    case kOrdinary:
      return ordinaryText();
    case kBlockComment:
      return "/*" + std::string(kTokenBytes, 'c') + "*/\n";
    case kLineComment:
      return "#" + std::string(kTokenBytes, 'c') + "\n";
    case kString:
      return "create ruleset '" + std::string(kTokenBytes, 's') + "';\n";
    case kNumber:
      return std::string(kTokenBytes, '7') + "\n";
    case kIdentifier:
      return std::string(kTokenBytes, 'i') + "\n";
  }
  return {};
}

// Arguments: the kind of text, 1 to read it from a stream.
void BM_LangLongToken(benchmark::State& state) {
  const std::string text = textOf(static_cast<Kind>(state.range(0)));
  const bool stream = state.range(1) != 0;
  for (auto _ : state) {
    FWLibHandle_t none = nullptr;
    FWFileHandle_t cmds = nullptr;
    if (stream) {
      FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
      FW_LoadConfigFile2(in, "bench", &none, &cmds);
      std::fclose(in);
    } else {
      FW_LoadConfigString(text.c_str(), &none, &cmds);
    }
    if (cmds != nullptr) FW_FreeConfigFile(cmds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_LangLongToken)
    ->ArgNames({"kind", "stream"})
    ->ArgsProduct({{kOrdinary, kBlockComment, kLineComment, kString, kNumber, kIdentifier}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
