/*
 * Collects a thread's log lines as finished text, then replays them in order through the normal
 * log calls. A thread-local pointer names the current hold; Scope sets it and restores the
 * previous one, so scopes nest and must end in reverse order.
 */
#include "support/QrelFWLogHold.h"

#include <cstdio>

#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {
thread_local LogHold* tHold = nullptr;
}  // namespace

LogHold::Scope::Scope(LogHold& hold) : mSaved(tHold) {
  tHold = &hold;
}

LogHold::Scope::~Scope() {
  tHold = mSaved;
}

LogHold* LogHold::current() {
  return tHold;
}

void LogHold::keep(Sink sink, int priority, const char* format, va_list args) {
  // Measuring uses up a va_list, so it works on a copy and leaves args for the real formatting.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // Once one line exceeds the limit, later ones are dropped too, even short ones.
  if (mOverflowed || (length > 0 && static_cast<size_t>(length) > mLimit - mBytes)) {
    mOverflowed = true;
    return;
  }
  if (length > 0) mBytes += static_cast<size_t>(length);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  mLines.push_back({sink, priority, std::move(text)});
}

// Call it when this hold is not current; otherwise Log would pass each line back to keep, which
// appends to the list being walked.
void LogHold::release() {
  // The text is formatted already: it goes out as one argument, so a '%'
  // in it stays a '%'.
  for (const Line& line : mLines) {
    switch (line.sink) {
      case Sink::kGeneral:
        Log(line.priority, "%s", line.text.c_str());
        break;
      case Sink::kInfo:
        LogInfo("%s", line.text.c_str());
        break;
      case Sink::kError:
        LogError("%s", line.text.c_str());
        break;
    }
  }
  mLines.clear();
  mBytes = 0;
}

}  // namespace QrelFirewall
