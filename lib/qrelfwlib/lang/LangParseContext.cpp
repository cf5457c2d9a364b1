#include "lang/LangParseContext.h"

namespace QrelFirewall {

namespace {
thread_local LangParseContext* tCurrent = nullptr;
constexpr size_t kChunk = 4096;
constexpr size_t kAlign = alignof(std::max_align_t);
}  // namespace

void ResetDefaultPort(pyx_port_t* port) {
  port->clear();
  port->setAgent("ostrel-sfw");
}

LangParseContext::LangParseContext() : mUsed(0), mChunkSize(0), mDefaultPort() {
  ResetDefaultPort(&mDefaultPort);
}

LangParseContext* LangParseContext::current() {
  return tCurrent;
}

LangParseContext::Scope::Scope(LangParseContext& context) : mSaved(tCurrent) {
  tCurrent = &context;
}

LangParseContext::Scope::~Scope() {
  tCurrent = mSaved;
}

void* LangParseContext::allocate(size_t size) {
  size = (size + kAlign - 1) / kAlign * kAlign;
  if (mChunks.empty() || mUsed + size > mChunkSize) {
    size_t chunk = size > kChunk ? size : kChunk;
    mChunks.reserve(mChunks.size() + 1);
    mChunks.push_back(std::make_unique<unsigned char[]>(chunk));
    mChunkSize = chunk;
    mUsed = 0;
  }
  void* slot = mChunks.back().get() + mUsed;
  mUsed += size;
  return slot;
}

const char* LangParseContext::keepText(const char* text, size_t length) {
  char* copy = static_cast<char*>(allocate(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace QrelFirewall
