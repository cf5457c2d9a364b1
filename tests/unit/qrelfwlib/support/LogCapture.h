// Captures the library's log lines through the sink's hooks for one test.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/QrelFWLog.h"

namespace QrelFirewall::testing {

// A static local in an inline function is one object for the whole program, so the hook and all
// captures share this list.
inline std::vector<std::string>& capturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void captureHook(const char* format, va_list args) {
  char buffer[1024];
  // A line longer than 1023 characters is cut here.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  capturedLines().push_back(buffer);
}

// Use one at a time: a nested capture would clear the outer one's lines, and its end would remove
// the hooks for both.
class LogCapture {
 public:
  LogCapture() {
    capturedLines().clear();
    SetLogHooks(captureHook, captureHook);
  }
  ~LogCapture() { SetLogHooks(nullptr, nullptr); }
  const std::vector<std::string>& lines() const { return capturedLines(); }
  bool contains(const std::string& text) const {
    for (const auto& line : capturedLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// Sets a component's level for one scope.
class ScopedLevel {
 public:
  // The component indexes the level table unchecked, so it must be a valid one.
  ScopedLevel(uint32_t component, int32_t level)
      : mComponent(component), mSaved(g_qrelfw_verbose[component].level) {
    g_qrelfw_verbose[component].level = level;
  }
  ~ScopedLevel() { g_qrelfw_verbose[mComponent].level = mSaved; }

 private:
  uint32_t mComponent;
  int32_t mSaved;
};

}  // namespace QrelFirewall::testing
