#include "support/QrelFWUniqueName.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// A name someone else already took is tried again under another suffix.
constexpr int kAttempts = 64;

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::string randomSuffix() {
  uint64_t value = 0;
  // Never waits for the entropy pool: early in boot the clock, the process
  // and a counter stand in, and creating with O_EXCL keeps that safe.
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    value = mix(static_cast<uint64_t>(now.tv_sec) * 1000000000ull +
                static_cast<uint64_t>(now.tv_nsec)) ^
            mix((static_cast<uint64_t>(::getpid()) << 32) + counter.fetch_add(1));
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string suffix(kUniqueSuffixLength, '0');
  for (char& digit : suffix) {
    digit = kDigits[value & 15];
    value >>= 4;
  }
  return suffix;
}

}  // namespace

bool MakeUniqueName(const std::string& prefix, std::string& name,
                    const std::function<bool(const std::string&)>& make) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = prefix + randomSuffix();
    if (make(name)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

int CreateNewFile(int directory, const char* name) {
  // O_EXCL: a link already at the name is not followed, the open fails.
  const int fd = ::openat(directory, name,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  // The creation mode passed through the umask; this is the one meant.
  if (fd >= 0) ::fchmod(fd, 0600);
  return fd;
}

int CreateUniqueFile(int directory, const std::string& prefix, std::string& name) {
  int fd = -1;
  MakeUniqueName(prefix, name, [&](const std::string& candidate) {
    fd = CreateNewFile(directory, candidate.c_str());
    return fd >= 0;
  });
  return fd;
}

void RemoveMadeName(int directory, const std::string& name, const std::string& shownDirectory) {
  // Gone already: moved into place, or never made.
  if (::unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT) return;
  const int error = errno;
  Log(LOG_WARNING, "[WARN] failed to remove temporary file %s%s: %s\n", shownDirectory.c_str(),
      name.c_str(), std::strerror(error));
}

std::string WorkingPrefix(const std::string& name, const std::string& tag, long nameMax) {
  const size_t room = static_cast<size_t>(nameMax);
  const size_t fixed = tag.size() + kUniqueSuffixLength;
  // Enough of the name stays to tell whose working file it is.
  const size_t kept = room > fixed ? std::min(name.size(), room - fixed) : 1;
  return name.substr(0, kept) + tag;
}

}  // namespace QrelFirewall
