// Bit keys are handled as one 128-bit number read in network order, so a
// compare or shift is a few word operations whatever the length.
#include "trie/QrelTrieKeys.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

using Bits = unsigned __int128;
constexpr unsigned kMaxBits = 128;
constexpr unsigned kMaxLetters = TrieKey_t::kDataSize;

// Byte 0 becomes the top byte of the number, so the key's first bit is bit 127 and a short key
// sits at the high end.
Bits loadBits(const TrieKey_t* key) {
  return (static_cast<Bits>(ByteOrder::BE::get64(key->data, 0)) << 64) |
         ByteOrder::BE::get64(key->data, 8);
}

void storeBits(TrieKey_t* key, Bits bits) {
  ByteOrder::BE::put64(key->data, 0, static_cast<uint64_t>(bits >> 64));
  ByteOrder::BE::put64(key->data, 8, static_cast<uint64_t>(bits));
}

// Shifting a 128-bit value by 128 is undefined in C++, so 0 has its own case. leadingMask(24)
// covers the first three bytes.
Bits leadingMask(unsigned n) {
  return n == 0 ? 0 : ~Bits{0} << (kMaxBits - n);
}

unsigned leadingZeros(Bits bits) {
  auto high = static_cast<uint64_t>(bits >> 64);
  if (high != 0) return static_cast<unsigned>(std::countl_zero(high));
  return 64 + static_cast<unsigned>(std::countl_zero(static_cast<uint64_t>(bits)));
}

bool isLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

uint8_t lower(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

}  // namespace

int BitTrieKeyCompare(const TrieKey_t* nodeKey, const TrieKey_t* key, TrieKey_t* match) {
  if (nodeKey->len > kMaxBits || key->len > kMaxBits) return -1;
  unsigned shorter = std::min(nodeKey->len, key->len);
  Bits a = loadBits(nodeKey);
  // The mask hides bits past the shorter key, such as the host part of an address stored under a
  // short prefix. For 1010 and 1001 the XOR is 0011, so two bits are common and match becomes 10.
  Bits differ = (a ^ loadBits(key)) & leadingMask(shorter);
  unsigned common = differ != 0 ? leadingZeros(differ) : shorter;
  storeBits(match, a & leadingMask(common));
  match->len = static_cast<uint8_t>(common);
  return static_cast<int>(common);
}

int BitTrieKeyIndex(const TrieKey_t* key) {
  if (key->len == 0 || key->len > kMaxBits) return -1;
  return (key->data[0] & 0x80) != 0 ? 1 : 0;
}

int BitTrieKeyShift(TrieKey_t* key, unsigned n) {
  if (key->len > kMaxBits || n > key->len) return -1;
  unsigned rest = key->len - n;
  // A shift by 128 is undefined, so dropping all bits of a full key is handled apart. Dropping 16
  // of 24 bits leaves the last 8 at the front, and the mask clears whatever lay past the old
  // length.
  Bits bits = n == kMaxBits ? 0 : loadBits(key) << n;
  storeBits(key, bits & leadingMask(rest));
  key->len = static_cast<uint8_t>(rest);
  return static_cast<int>(rest);
}

int BitTrieKeyString(const TrieKey_t* key, char* buffer, size_t size) {
  // The buffer must leave one byte for the NUL, so a full key needs 129.
  if (key->len > kMaxBits || size <= key->len) return -1;
  Bits bits = loadBits(key);
  for (unsigned i = 0; i < key->len; ++i) buffer[i] = (bits & (Bits{1} << (127 - i))) ? '1' : '0';
  buffer[key->len] = '\0';
  return key->len;
}

// For 10x1 with length 4 the key holds 10 and the result is false. A NUL also stops the loop, so a
// text shorter than length fails the same way. A length above 128 leaves an empty key.
bool BitTrieKeyFromString(const char* text, unsigned length, TrieKey_t* key) {
  *key = TrieKey_t{};
  if (length > kMaxBits) return false;
  Bits bits = 0;
  unsigned i = 0;
  for (; i < length && (text[i] == '0' || text[i] == '1'); ++i)
    if (text[i] == '1') bits |= Bits{1} << (127 - i);
  storeBits(key, bits);
  key->len = static_cast<uint8_t>(i);
  if (i == length) return true;
  if (LogLevel(FW_LOG_TRIE) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] bad bit string: %s\n\n", LogName(FW_LOG_TRIE), text);
  return false;
}

// Checks for letters only as far as the comparison goes, and writes match in lower case whatever
// the case of the inputs.
int StrTrieKeyCompare(const TrieKey_t* nodeKey, const TrieKey_t* key, TrieKey_t* match) {
  if (nodeKey->len > kMaxLetters || key->len > kMaxLetters) return -1;
  unsigned shorter = std::min(nodeKey->len, key->len);
  unsigned common = 0;
  for (; common < shorter; ++common) {
    uint8_t a = nodeKey->data[common];
    uint8_t b = key->data[common];
    if (!isLetter(a) || !isLetter(b)) return -1;
    if (lower(a) != lower(b)) break;
    match->data[common] = lower(a);
  }
  std::memset(match->data + common, 0, TrieKey_t::kDataSize - common);
  match->len = static_cast<uint8_t>(common);
  return static_cast<int>(common);
}

int StrTrieKeyIndex(const TrieKey_t* key) {
  if (key->len == 0 || key->len > kMaxLetters || !isLetter(key->data[0])) return -1;
  return lower(key->data[0]) - 'a';
}

int StrTrieKeyShift(TrieKey_t* key, unsigned n) {
  if (key->len > kMaxLetters || n > key->len) return -1;
  unsigned rest = key->len - n;
  // The test runs before anything is moved, so a refused key is unchanged; the dropped letters are
  // not looked at.
  for (unsigned i = n; i < key->len; ++i)
    if (!isLetter(key->data[i])) return -1;
  std::memmove(key->data, key->data + n, rest);
  std::memset(key->data + rest, 0, TrieKey_t::kDataSize - rest);
  key->len = static_cast<uint8_t>(rest);
  return static_cast<int>(rest);
}

int StrTrieKeyString(const TrieKey_t* key, char* buffer, size_t size) {
  if (key->len > kMaxLetters || size <= key->len) return -1;
  std::memcpy(buffer, key->data, key->len);
  buffer[key->len] = '\0';
  return key->len;
}

}  // namespace QrelFirewall
