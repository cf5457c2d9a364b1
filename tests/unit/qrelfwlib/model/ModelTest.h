// Helpers of the object-model tests: byte views of records, the status and
// message of a refused construction, and a capture of the log sink.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall::ModelTest {

// "0a 01 ff" for n bytes at p + off.
inline std::string hex(const void* p, size_t off, size_t n) {
  std::string out;
  const uint8_t* b = static_cast<const uint8_t*>(p) + off;
  for (size_t i = 0; i < n; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, i ? " %02x" : "%02x", b[i]);
    out += two;
  }
  return out;
}

inline bool allZero(const void* p, size_t off, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p) + off;
  for (size_t i = 0; i < n; ++i) {
    if (b[i]) return false;
  }
  return true;
}

inline in_addr v4(const char* text) {
  in_addr a;
  EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
  return a;
}

inline in6_addr v6(const char* text) {
  in6_addr a;
  EXPECT_EQ(inet_pton(AF_INET6, text, &a), 1) << text;
  return a;
}

struct Refusal {
  FWStatus_t status;
  std::string message;
  bool operator==(const Refusal&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Refusal& r) {
  return os << r.status << " \"" << r.message << "\"";
}

// Runs `f`, which must throw a library exception; {0, "<no exception>"} otherwise.
template <typename F>
Refusal refusal(F f) {
  try {
    f();
  } catch (const CQrelFWException& e) {
    return {e.getCode(), e.what()};
  }
  return {0, "<no exception>"};
}

// Collects every line of the log sink while it lives.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    SetLogHooks(&hook, nullptr);
  }
  ~LogCapture() { SetLogHooks(nullptr, nullptr); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> collected;
    return collected;
  }

 private:
  static void hook(const char* format, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines().push_back(buffer);
  }
};

}  // namespace QrelFirewall::ModelTest
