// The file form of configuration messages: either the plain message, or
//   0  u32  magic 0x1F8B1F8B
//   4  u32  plain length
//   8       zlib stream of the plain message
// Both the reader and the writer hold the message at most twice in memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {

inline constexpr uint32_t kPBFileMagic = 0x1F8B1F8B;
inline constexpr uint32_t kPBFileHeaderSize = 8;

struct PBFileBytes {
  std::unique_ptr<uint8_t[]> data;
  uint32_t length = 0;
};

// Reads a file in either form and gives the plain message.  Throws status 12
// when the path cannot be opened or is no regular file, 16 when the file
// cannot be read or its compressed body does not inflate completely.
PBFileBytes ReadPBConfigFile(const char* path);

// Writes the compressed form when the stream fits into the plain length,
// else the plain message.  A failed write of the compressed form fails: a
// plain rewrite over it could leave stale bytes behind.
UtilStatus_t WritePBConfigFile(std::fstream* output, const uint8_t* data, uint32_t length);

}  // namespace QrelFirewall
