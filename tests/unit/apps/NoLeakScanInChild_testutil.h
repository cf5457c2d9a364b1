// For a death test whose child ends holding a buffer of gigabytes on purpose
// (to show that its pages were never touched): at exit the leak checker
// would read every page of that buffer, a minute of a processor under the
// address sanitizer, to find nothing.  While an object of this class lives,
// children started afresh (the "threadsafe" death-test style execs the
// binary with this environment) run without the leak check; the test
// process itself keeps its own.
#pragma once

#include <cstdlib>
#include <string>

class NoLeakScanInChild {
 public:
  NoLeakScanInChild() {
    const char* options = std::getenv("ASAN_OPTIONS");
    mHad = options != nullptr;
    if (mHad) mOptions = options;
    const std::string child = mHad ? mOptions + ":detect_leaks=0" : "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", child.c_str(), 1);
  }
  ~NoLeakScanInChild() {
    if (mHad)
      ::setenv("ASAN_OPTIONS", mOptions.c_str(), 1);
    else
      ::unsetenv("ASAN_OPTIONS");
  }
  NoLeakScanInChild(const NoLeakScanInChild&) = delete;
  NoLeakScanInChild& operator=(const NoLeakScanInChild&) = delete;

 private:
  bool mHad = false;
  std::string mOptions;
};
