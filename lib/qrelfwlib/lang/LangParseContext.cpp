#include "lang/LangParseContext.h"

#include <algorithm>

namespace QrelFirewall {

namespace {
// A small parse takes one small chunk; a large one soon takes few large ones.
constexpr size_t kFirstChunk = 4096;
constexpr size_t kLargestChunk = 64 * 1024;
}  // namespace

void ResetDefaultPort(pyx_port_t* port) {
  port->clear();
  port->setAgent("ostrel-sfw");
}

LangParseContext::LangParseContext() : mUsed(0), mChunkSize(0), mDefaultPort() {
  ResetDefaultPort(&mDefaultPort);
}

LangParseContext::Scope::Scope(LangParseContext& context) : mSaved(tCurrent) {
  tCurrent = &context;
}

LangParseContext::Scope::~Scope() {
  tCurrent = mSaved;
}

void* LangParseContext::allocateChunk(size_t size) {
  size_t chunk = mChunks.empty() ? kFirstChunk : std::min(mChunkSize * 2, kLargestChunk);
  if (chunk < size) chunk = size;
  mChunks.reserve(mChunks.size() + 1);
  mChunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunk));
  mChunkSize = chunk;
  mUsed = size;
  return mChunks.back().get();
}

}  // namespace QrelFirewall
