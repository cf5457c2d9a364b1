// Lines logged on a thread can be held back instead of written: work done on
// helper threads on behalf of one caller logs into a hold of its own, and
// the caller writes the holds out in the order a single thread would have
// logged them, or drops them all when that work is thrown away.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace QrelFirewall {

class LogHold {
 public:
  // A hold keeps at most `limit` bytes of text; past that it keeps nothing
  // more and says it overflowed, and its holder must not release it as whole.
  explicit LogHold(size_t limit = kDefaultLimit) : mLimit(limit) {}
  static constexpr size_t kDefaultLimit = size_t{16} << 20;
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;
  LogHold(LogHold&&) = default;
  LogHold& operator=(LogHold&&) = default;

  // Makes `hold` the running thread's hold while it lives.
  class Scope {
   public:
    explicit Scope(LogHold& hold);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LogHold* mSaved;
  };

  // The running thread's hold, or null when its lines go out at once.
  static LogHold* current();

  // Which of the library's sinks a line was logged to.
  enum class Sink { kGeneral, kInfo, kError };
  void keep(Sink sink, int priority, const char* format, va_list args);

  // Writes the held lines to the sinks they were logged to, in order, and
  // empties the hold.  The running thread must have no hold of its own.
  void release();
  size_t size() const { return mLines.size(); }
  bool overflowed() const { return mOverflowed; }

 private:
  struct Line {
    Sink sink;
    int priority;
    std::string text;
  };
  std::vector<Line> mLines;
  size_t mLimit;
  size_t mBytes = 0;
  bool mOverflowed = false;
};

}  // namespace QrelFirewall
