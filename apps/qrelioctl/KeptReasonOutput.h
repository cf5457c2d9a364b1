// A stdio stream over a descriptor that keeps the reason of its first failed
// write.  Stdio keeps only an error flag: a command that flushes part-way
// would end with errno long gone.
#pragma once

#include <sys/types.h>

#include <cstdio>

namespace Qrelioctl {

class KeptReasonOutput {
 public:
  // Buffered as stdio buffers a stream on `fd`: by line on a terminal, else
  // in blocks of the descriptor's size.
  explicit KeptReasonOutput(int fd);
  ~KeptReasonOutput();
  KeptReasonOutput(const KeptReasonOutput&) = delete;
  KeptReasonOutput& operator=(const KeptReasonOutput&) = delete;

  // Null when the stream could not be made.
  std::FILE* stream() const { return mStream; }
  // The errno of the first write that failed; 0 while none has.
  int firstFailure() const { return mFirstFailure; }

 private:
  static ssize_t write(void* self, const char* data, size_t size);

  int mFd;
  int mFirstFailure = 0;
  std::FILE* mStream = nullptr;
};

}  // namespace Qrelioctl
