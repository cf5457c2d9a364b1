// A stream buffer that writes to a descriptor the caller already holds, so a
// file created privately is written without being opened again by name.
#pragma once

#include <ios>
#include <streambuf>
#include <string>
#include <vector>

#include "support/QrelFWFileDescriptor.h"

namespace QrelFirewall {

class DescriptorOutputBuffer : public std::streambuf {
 public:
  explicit DescriptorOutputBuffer(int fd, WriteFunction writer = ::write);
  DescriptorOutputBuffer(const DescriptorOutputBuffer&) = delete;
  DescriptorOutputBuffer& operator=(const DescriptorOutputBuffer&) = delete;
  // True once any write or seek failed; the stream's state may have been
  // cleared since, this never is.
  bool failed() const { return mFailed; }
  // The errno of the first failure, 0 while none.
  int error() const { return mError; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  bool drain();
  bool writeAll(const char* data, size_t size);

  int mFd;
  WriteFunction mWriter;
  bool mFailed = false;
  int mError = 0;
  std::vector<char> mBuffer;
};

// Why writing to stream failed, as the log says it: the system's reason
// where the stream writes through a DescriptorOutputBuffer that failed.
std::string StreamFailureCause(const std::ios& stream);

}  // namespace QrelFirewall
