#include "lang/LangParseContext.h"

namespace QrelFirewall {

namespace {
constexpr size_t kChunk = 4096;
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
  size_t chunk = size > kChunk ? size : kChunk;
  mChunks.reserve(mChunks.size() + 1);
  mChunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunk));
  mChunkSize = chunk;
  mUsed = size;
  return mChunks.back().get();
}

}  // namespace QrelFirewall
