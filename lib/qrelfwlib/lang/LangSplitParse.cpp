#include "lang/LangSplitParse.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWLogHold.h"

namespace QrelFirewall {

namespace {

std::atomic<size_t> gMinPartBytes{size_t{1} << 20};
std::atomic<size_t> gHeldLogBytes{LogHold::kDefaultLimit};
// 0: as many as there are processors to use, up to kMaxParts.
std::atomic<size_t> gMaxParts{0};
constexpr size_t kMaxParts = 8;

// How far past each even cut a clean one is looked for.
constexpr size_t kCutWindow = 64 * 1024;

// The first words of the language's commands.
constexpr std::string_view kCommandWords[] = {"clear",    "config",  "create",  "debug",  "delete",
                                              "describe", "destroy", "disable", "enable", "set"};

size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<size_t>(CPU_COUNT(&set));
}

bool StartsCommand(const char* at, const char* end) {
  for (std::string_view word : kCommandWords) {
    if (static_cast<size_t>(end - at) <= word.size()) continue;
    if (std::memcmp(at, word.data(), word.size()) != 0) continue;
    const char next = at[word.size()];
    if (next == ' ' || next == '\t') return true;
  }
  return false;
}

// The offset of the first line at or after `from` that begins a command
// and follows a line that ends with ";", or -1.
off_t FindCut(int fd, off_t from, off_t limit) {
  std::vector<char> window(kCutWindow);
  const size_t want = static_cast<size_t>(std::min<off_t>(limit - from, kCutWindow));
  ssize_t got;
  do {
    got = pread(fd, window.data(), want, from);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return -1;
  const char* begin = window.data();
  const char* end = begin + got;
  for (const char* at = begin; at < end; ++at) {
    if (*at != ';') continue;
    const char* line = at + 1;
    while (line < end && (*line == ' ' || *line == '\t' || *line == '\r')) ++line;
    if (line >= end || *line != '\n') continue;
    ++line;
    if (StartsCommand(line, end)) return from + (line - begin);
  }
  return -1;
}

struct Part {
  off_t begin = 0;
  off_t end = -1;  // -1: to the file's end
  // A part that logs more than this is not worth holding: the file is
  // parsed whole, its lines going out as they come.
  LogHold hold{LangSplitHeldLogBytes()};
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  bool stands = false;
};

void DropParts(std::vector<Part>& parts) {
  for (Part& part : parts) {
    delete part.list;
    part.list = nullptr;
    delete part.config;
    part.config = nullptr;
  }
}

std::vector<Part> CutParts(int fd, off_t begin, off_t size) {
  size_t most = LangSplitMaxParts();
  if (most == 0) most = std::min(UsableProcessors(), kMaxParts);
  const size_t count = std::min(static_cast<size_t>(size) / LangSplitMinPartBytes(), most);
  std::vector<Part> parts;
  if (count < 2) return parts;
  parts.reserve(count);
  parts.emplace_back();
  parts.back().begin = begin;
  for (size_t k = 1; k < count; ++k) {
    const off_t even = begin + static_cast<off_t>(static_cast<size_t>(size) * k / count);
    const off_t from = std::max(even, parts.back().begin + 1);
    const off_t cut = FindCut(fd, from, begin + size);
    if (cut < 0) continue;
    parts.back().end = cut;
    parts.emplace_back();
    parts.back().begin = cut;
  }
  if (parts.size() < 2) parts.clear();
  return parts;
}

// Runs every part, the first on this thread; false when any did not stand.
bool RunParts(int fd, const char* source, std::vector<Part>& parts) {
  std::atomic<bool> stop{false};
  auto run = [&](Part& part) {
    LogHold::Scope hold(part.hold);
    part.stands =
        LangParsePart(fd, part.begin, part.end, source, &stop, &part.list, &part.config) &&
        !part.hold.overflowed();
    // The others need not finish: their next read ends their input.
    if (!part.stands) stop.store(true, std::memory_order_relaxed);
  };
  std::vector<std::thread> threads;
  threads.reserve(parts.size() - 1);
  try {
    for (size_t k = 1; k < parts.size(); ++k) threads.emplace_back(run, std::ref(parts[k]));
  } catch (const std::system_error&) {
    stop.store(true);
  }
  if (!stop.load()) run(parts[0]);
  for (std::thread& thread : threads) thread.join();
  // A part that was never run does not stand either.
  return std::all_of(parts.begin(), parts.end(), [](const Part& part) { return part.stands; });
}

}  // namespace

void LangSetSplitLimits(size_t minPartBytes, size_t maxParts, size_t heldLogBytes) {
  gMinPartBytes.store(std::max<size_t>(minPartBytes, 1));
  gMaxParts.store(maxParts);
  gHeldLogBytes.store(heldLogBytes);
}

size_t LangSplitHeldLogBytes() {
  return gHeldLogBytes.load(std::memory_order_relaxed);
}

size_t LangSplitMinPartBytes() {
  return gMinPartBytes.load(std::memory_order_relaxed);
}

size_t LangSplitMaxParts() {
  return gMaxParts.load(std::memory_order_relaxed);
}

bool LangParseFileSplit(FILE* stream, const char* source, CQrelFWCmdList** cmdList,
                        CQrelFWCmdConfig** cmdConfig) {
  const int fd = fileno(stream);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // The stream has buffered nothing when its position is the descriptor's.
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ftello(stream) != at || status.st_size <= at) return false;
  // Debug and trace lines come by the token: held back whole, a large script
  // would hold millions.  The split is for quiet runs.
  if (LogAnyComponentOn()) return false;
  std::vector<Part> parts = CutParts(fd, at, status.st_size - at);
  if (parts.empty()) return false;
  try {
    if (!RunParts(fd, source, parts)) {
      DropParts(parts);
      return false;
    }
    CQrelFWCmdList* joined = parts[0].list;
    for (size_t k = 1; k < parts.size(); ++k) joined->merge(parts[k].list);
  } catch (...) {
    // Whatever failed here fails again in the whole script's parse.
    DropParts(parts);
    return false;
  }
  *cmdList = std::exchange(parts[0].list, nullptr);
  *cmdConfig = nullptr;
  for (auto part = parts.rbegin(); part != parts.rend() && *cmdConfig == nullptr; ++part)
    *cmdConfig = std::exchange(part->config, nullptr);
  DropParts(parts);
  for (Part& part : parts) part.hold.release();
  fseeko(stream, 0, SEEK_END);
  return true;
}

}  // namespace QrelFirewall
