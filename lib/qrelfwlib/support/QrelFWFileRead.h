// Reading a whole configuration file into memory, bounded.
//
// Only a regular file is read: a FIFO would block for ever, a device such as
// /dev/zero never ends, a directory has nothing to read.  A file larger than
// the plain-size limit is refused before a byte is read, and the same limit
// bounds what a compressed file may inflate to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace QrelFirewall {

// Forty times the largest realistic configuration file.
inline constexpr uint64_t kMaxConfigFileSize = uint64_t{256} << 20;

enum class FileReadResult {
  Ok,
  CannotOpen,  // missing, unreadable
  NotRegular,  // directory, FIFO, device, socket
  TooLarge,    // above kMaxConfigFileSize
  ReadFailed,  // an error while reading
};

// Fills out with the file's bytes.  A path that does not open is left to the
// caller to report, as before; every other failure is logged with the path.
FileReadResult ReadConfigFileBytes(const char* path, std::string& out);
// The same into a block of its own length, for callers that keep the bytes.
FileReadResult ReadConfigFileBytes(const char* path, std::unique_ptr<uint8_t[]>& data,
                                   size_t& length);

}  // namespace QrelFirewall
