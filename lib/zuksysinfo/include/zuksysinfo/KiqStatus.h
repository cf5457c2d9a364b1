// Status codes of the system-information client.  Every call returns one;
// none throws.
#pragma once

#include <cstdint>

using KIQ_Status = uint32_t;

inline constexpr KIQ_Status KIQ_OK = 0;
inline constexpr KIQ_Status KIQ_DEFS_MISMATCH = 0xBAD0001;  // also: cache file truncated
inline constexpr KIQ_Status KIQ_NOT_FOUND = 0xBAD0003;
inline constexpr KIQ_Status KIQ_ALREADY_INITIALIZED = 0xBAD0005;
inline constexpr KIQ_Status KIQ_LIMIT_EXCEEDED = 0xBAD0006;
inline constexpr KIQ_Status KIQ_BAD_ARGUMENT = 0xBAD0007;
inline constexpr KIQ_Status KIQ_NO_RECORDED_CALLS = 0xBAD000B;
inline constexpr KIQ_Status KIQ_NO_MEMORY = 0xBAD0014;
inline constexpr KIQ_Status KIQ_INLINE_DATA_FULL = 0xBAD0015;
inline constexpr KIQ_Status KIQ_NOT_IMPLEMENTED = 0xBAD0020;
inline constexpr KIQ_Status KIQ_CACHE_NOT_INITIALIZED = 0xBAD0031;
inline constexpr KIQ_Status KIQ_IFACE_MISMATCH = 0xBAD003A;
inline constexpr KIQ_Status KIQ_NOT_A_LEAF = 0xBAD0055;
inline constexpr KIQ_Status KIQ_INDEX_BEYOND_COUNT = 0xBAD0083;
inline constexpr KIQ_Status KIQ_WRONG_KIND = 0xBAD0084;
inline constexpr KIQ_Status KIQ_LIST_TOO_SMALL = 0xBAD0093;
inline constexpr KIQ_Status KIQ_DATA_LENGTH_MISMATCH = 0xBAD0122;
// Open, fstat or mmap of a cache file failed: this plus errno.
inline constexpr KIQ_Status KIQ_ERRNO_BASE = 0x2BAD0000;
