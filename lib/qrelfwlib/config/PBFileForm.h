// The file form of configuration messages: either the plain message, or
//   0  u32  magic 0x1F8B1F8B
//   4  u32  plain length
//   8       zlib stream of the plain message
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
// cannot be read, is larger than kMaxConfigFileSize, or its compressed body
// does not inflate completely within its announced length and that limit, or
// goes on after the end of its stream.
PBFileBytes ReadPBConfigFile(const char* path);
// The plain message of a file's bytes: inflated when they are the compressed
// form (more than the 8 header bytes, starting with the magic), else as they
// are.  Throws status 16 when the stream does not inflate completely, or
// inflates to more than the length it announces or kMaxConfigFileSize (a
// warning names `source` and both lengths), or is followed by more bytes (a
// warning names `source` and their number).  No room is taken from the
// announced length: output is kept in chunks of at most 4 MiB as it comes,
// so a refused stream costs at most the bytes it was allowed and one chunk.
PBFileBytes PBPlainMessage(PBFileBytes file, const char* source);

// Writes the compressed form when the stream fits into the plain length,
// else the plain message.  A failed write of the compressed form fails: a
// plain rewrite over it could leave stale bytes behind.
UtilStatus_t WritePBConfigFile(std::fstream* output, const uint8_t* data, uint32_t length);

}  // namespace QrelFirewall
