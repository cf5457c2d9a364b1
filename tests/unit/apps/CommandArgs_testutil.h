// An argument vector a handler may permute, and the resident memory of the
// process, for tests of the command handlers.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class Args {
 public:
  explicit Args(const std::vector<std::string>& words) : words_(words) {
    for (auto& w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return ptrs_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// Resident memory of this process in kB, from /proc; -1 when unknown.
inline long residentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}
