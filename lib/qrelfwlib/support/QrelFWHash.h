// The 64-bit key hash.
#pragma once

#include <cstdint>

namespace QrelFirewall {

// The lookup3 hashes on little-endian data.  hashlittle2 returns the primary
// result in the low 32 bits and the secondary in the high 32 bits.
uint64_t hashlittle2(const void* key, uint32_t length, uint32_t primarySeed,
                     uint32_t secondarySeed);
uint32_t hashlittle(const void* key, uint32_t length, uint32_t seed);

}  // namespace QrelFirewall
