// What the safe-save tests share: a private directory with a target in it,
// serialisers that write, fail or die, and readers of the files left.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/QrelFWSafeSave.h"

namespace QrelFirewall::testing {

namespace fs = std::filesystem;

// The object handed to the serialisers: the text to write and how to fail.
struct Content {
  std::string text;
  bool fail = false;
  bool killHalfway = false;
};

inline UtilStatus_t writeFile(void* object, void* output) {
  auto* c = static_cast<Content*>(object);
  auto* stream = static_cast<std::fstream*>(output);
  if (c->killHalfway) {
    stream->write(c->text.data(), static_cast<std::streamsize>(c->text.size() / 2));
    stream->flush();
    raise(SIGKILL);
  }
  if (c->fail) {
    *stream << c->text.substr(0, 3);
    return 0;
  }
  *stream << c->text;
  return UTIL_STATUS_SUCCESS;
}

// As a serialiser that checks its stream: a failed write is its failure.
inline UtilStatus_t writeChecked(void* object, void* output) {
  auto* stream = static_cast<std::fstream*>(output);
  *stream << static_cast<Content*>(object)->text;
  return stream->good() ? UTIL_STATUS_SUCCESS : 0;
}

inline UtilStatus_t writeString(void* object, void* output) {
  auto* c = static_cast<Content*>(object);
  if (c->fail) return 0;
  *static_cast<std::string*>(output) = c->text;
  return UTIL_STATUS_SUCCESS;
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline unsigned mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// The names in a directory.
inline std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qrel_safesave_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir / "qrel_thresholds.dat";
  }
  void TearDown() override {
    fs::remove_all(dir);
    if (!elsewhere.empty()) fs::remove_all(elsewhere);
  }
  // A directory on another file system than dir, where no hard link from
  // dir can reach (the shared-memory file system); false if there is none.
  bool makeElsewhere() {
    char tmpl[] = "/dev/shm/qrel_safesave_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return false;
    elsewhere = tmpl;
    struct stat here {
    }, there{};
    return ::stat(dir.c_str(), &here) == 0 && ::stat(elsewhere.c_str(), &there) == 0 &&
           here.st_dev != there.st_dev;
  }
  fs::path tmp() const { return path.string() + ".tmp"; }
  fs::path old() const { return path.string() + ".old"; }
  // The fixed part of a working file's name, before the save's own suffix.
  std::string tmpPrefix() const { return path.string() + ".tmp."; }
  // How the log shows the file a save writes in dir while it has no name:
  // by the directory where the file system makes unnamed files, else by
  // its working name (which starts so).
  std::string workingFileShown() const {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return tmpPrefix();
    ::close(fd);
    return "in " + dir.string() + "/";
  }
  // Empties dir, for the next case of a table.
  void clearDirectory() const {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
  std::set<std::string> targetAndBackup() const { return {path.filename(), old().filename()}; }

  fs::path dir;
  fs::path path;
  fs::path elsewhere;
};

}  // namespace QrelFirewall::testing
