// Data buffers and small text helpers.
#include <cstring>

#include "KiqBlockAccess.h"
#include "zuksysinfo/KiqParams.h"

using namespace KiqBlock;

namespace {

// A buffer is one allocation: capacity at byte 0, length at byte 4, then the data. Neither count
// includes these 8 bytes.
constexpr size_t kBlobHeader = 8;

uint8_t* raw(const KiqBlob* b) {
  return reinterpret_cast<uint8_t*>(const_cast<KiqBlob*>(b));
}

}  // namespace

KiqBlob* KiqBlob_New(uint32_t capacity, const void* data, uint32_t length) {
  if (length > capacity || (length > 0 && data == nullptr)) return nullptr;
  // Added in 64 bits, so that a capacity near 4 GiB does not wrap to a tiny size.
  auto* b = static_cast<uint8_t*>(kiqAllocFunc(kBlobHeader + uint64_t{capacity}));
  if (b == nullptr) return nullptr;
  std::memset(b, 0, kBlobHeader + uint64_t{capacity});
  put32(b, 0, capacity);
  put32(b, 4, length);
  if (length > 0) std::memcpy(b + kBlobHeader, data, length);
  return reinterpret_cast<KiqBlob*>(b);
}

void KiqBlob_Free(KiqBlob* blob) {
  if (blob != nullptr) kiqFreeFunc(blob);
}

uint32_t KiqBlob_Size(const KiqBlob* blob) {
  return blob ? get32(raw(blob), 0) + static_cast<uint32_t>(kBlobHeader) : 0;
}

uint32_t KiqBlob_Length(const KiqBlob* blob) {
  return blob ? get32(raw(blob), 4) : 0;
}

void* KiqBlob_Set(KiqBlob* blob, const void* data, uint32_t length) {
  if (blob == nullptr) return nullptr;
  uint8_t* b = raw(blob);
  const uint32_t capacity = get32(b, 0);
  if (length > capacity || (length > 0 && data == nullptr)) return nullptr;
  // memmove, because the data may lie in this same buffer. The tail is cleared only afterwards, so
  // such a source is still whole when it is copied.
  if (length > 0) std::memmove(b + kBlobHeader, data, length);
  std::memset(b + kBlobHeader + length, 0, capacity - length);
  put32(b, 4, length);
  return b + kBlobHeader;
}

// An empty buffer gives null here, although KiqBlob_Set returns the data address even for length
// 0.
const void* KiqBlob_Data(const KiqBlob* blob) {
  if (blob == nullptr || KiqBlob_Length(blob) == 0) return nullptr;
  return raw(blob) + kBlobHeader;
}

uint8_t* KiqBlob_Raw(KiqBlob* blob) {
  return raw(blob);
}

char* KiqJoinName(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  const size_t la = std::strlen(a), lb = std::strlen(b);
  // The two extra bytes hold the underscore and the NUL: "ab" and "cde" take 7 bytes and give
  // "ab_cde".
  auto* out = static_cast<char*>(kiqAllocFunc(la + lb + 2));
  if (out == nullptr) return nullptr;
  std::memcpy(out, a, la);
  out[la] = '_';
  std::memcpy(out + la + 1, b, lb + 1);
  return out;
}

KIQ_Status KiqStrDup(const char* text, char** out) {
  if (text == nullptr || out == nullptr) return KIQ_BAD_ARGUMENT;
  const size_t len = std::strlen(text);
  auto* copy = static_cast<char*>(kiqAllocFunc(len + 1));
  if (copy == nullptr) return KIQ_NO_MEMORY;
  std::memcpy(copy, text, len + 1);
  *out = copy;
  return KIQ_OK;
}

// Returns the full source length, so a result of `size` or more means the text was cut: "abcdef"
// into 4 bytes leaves "abc" and returns 6.
size_t KiqStrLCopy(char* dst, const char* src, size_t size) {
  const size_t len = std::strlen(src);
  // A zero-size buffer gets nothing: there is no room even for the NUL.
  if (size == 0) return len;
  const size_t n = len < size - 1 ? len : size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return len;
}

KIQ_Status KiqBlock::settleBlob(KiqBlob* blob, uint32_t capacity, KIQ_Status st) {
  uint8_t* b = raw(blob);
  put32(b, 0, capacity);
  // With capacity 16, a returned length of 20 becomes 0 and turns KIQ_OK into KIQ_BAD_ARGUMENT; an
  // earlier error is kept.
  if (get32(b, 4) > capacity) {
    put32(b, 4, 0);
    if (st == KIQ_OK) st = KIQ_BAD_ARGUMENT;
  }
  return st;
}
