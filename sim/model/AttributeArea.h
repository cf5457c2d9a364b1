// The attribute area of a connection-attribute request: per attribute a
// 10-byte header (u32 id, u32 value type, u16 value count), then its values:
// 12 bytes {u32 op, u64 value} for types 0 (signed) and 1 (unsigned), 131
// bytes for type 2 (two bytes left open, then the text NUL-padded).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct SimAttribute {
  uint32_t id = 0, type = 0;
  std::vector<std::pair<uint32_t, uint64_t>> numbers;  // op, value
  std::vector<std::string> texts;
};

// The `count` attributes the area holds; none when they do not fill it
// exactly or a value type is unknown.
std::optional<std::vector<SimAttribute>> parseAttributeArea(const std::vector<uint8_t>& area,
                                                            uint32_t count);

}  // namespace Sim
