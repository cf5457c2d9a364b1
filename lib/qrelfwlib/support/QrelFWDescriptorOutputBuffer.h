// A stream buffer that writes to a descriptor the caller already holds, so a
// file created privately is written without being opened again by name.
#pragma once

#include <streambuf>
#include <vector>

namespace QrelFirewall {

class DescriptorOutputBuffer : public std::streambuf {
 public:
  explicit DescriptorOutputBuffer(int fd);
  DescriptorOutputBuffer(const DescriptorOutputBuffer&) = delete;
  DescriptorOutputBuffer& operator=(const DescriptorOutputBuffer&) = delete;
  // True once any write or seek failed; the stream's state may have been
  // cleared since, this never is.
  bool failed() const { return mFailed; }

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
  bool mFailed = false;
  std::vector<char> mBuffer;
};

}  // namespace QrelFirewall
