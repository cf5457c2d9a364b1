/*
 * Installs a parse's context for the running thread, grows its arena when the current chunk is
 * full, and reads a part of a file piece by piece as the scanner asks.
 */
#include "lang/LangParseContext.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace QrelFirewall {

namespace {
// A small parse takes one small chunk; a large one soon takes few large ones.
constexpr size_t kFirstChunk = 4096;
constexpr size_t kLargestChunk = 64 * 1024;
}  // namespace

LangParseContext::LangParseContext()
    : mUsed(0), mChunkSize(0), mCarried(LangCarriedState::starting()) {}

LangParseContext::Scope::Scope(LangParseContext& context) : mSaved(tCurrent) {
  tCurrent = &context;
}

LangParseContext::Scope::~Scope() {
  tCurrent = mSaved;
}

// Chunks double from 4096 up to 65536 bytes; a larger request gets a chunk of exactly its size.
// Earlier chunks never move, so pointers already handed out stay valid.
void* LangParseContext::allocateChunk(size_t size) {
  size_t chunk = mChunks.empty() ? kFirstChunk : std::min(mChunkSize * 2, kLargestChunk);
  if (chunk < size) chunk = size;
  mChunks.reserve(mChunks.size() + 1);
  mChunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunk));
  mChunkSize = chunk;
  mUsed = size;
  return mChunks.back().get();
}

size_t LangParseContext::readFilePart(char* buffer, size_t room) {
  // Once set, the failure sticks: later calls also return 0, and only `inputFailed` tells this
  // from a normal end.
  if (mInputFailed || (mStop != nullptr && mStop->load(std::memory_order_relaxed))) {
    mInputFailed = true;
    return 0;
  }
  size_t want = room;
  if (mFileEnd >= 0) {
    const auto rest = static_cast<size_t>(mFileEnd - mFileNext);
    if (rest == 0) return 0;
    want = std::min(want, rest);
  }
  for (;;) {
    // pread takes its own offset, so contexts reading parts of one descriptor do not disturb each
    // other.
    const ssize_t got = pread(mInputFd, buffer, want, mFileNext);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got == 0 && mFileEnd >= 0)) {
      // A failed read, or a file cut shorter than it was measured.
      mInputFailed = true;
      return 0;
    }
    mFileNext += got;
    return static_cast<size_t>(got);
  }
}

}  // namespace QrelFirewall
