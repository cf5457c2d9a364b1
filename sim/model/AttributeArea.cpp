/*
 * Walks the area once from front to back, checking that each header and its values fit before
 * reading them, and gives no result at the first mismatch.
 */
#include "AttributeArea.h"

#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

constexpr size_t kHeader = 10, kNumberValue = 12, kTextValue = 131, kTextAt = 2;

}  // namespace

std::optional<std::vector<SimAttribute>> parseAttributeArea(const std::vector<uint8_t>& area,
                                                            uint32_t count) {
  std::vector<SimAttribute> attributes;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (area.size() - at < kHeader) return std::nullopt;
    SimAttribute a;
    a.id = LE::get32(area.data(), at);
    a.type = LE::get32(area.data(), at + 4);
    const uint16_t values = LE::get16(area.data(), at + 8);
    at += kHeader;
    if (a.type > 2) return std::nullopt;
    const size_t width = a.type == 2 ? kTextValue : kNumberValue;
    // Dividing avoids a product: with 30 bytes left and 12 per value, 30 / 12 = 2, so a count of 3
    // is refused.
    if ((area.size() - at) / width < values) return std::nullopt;
    for (uint16_t v = 0; v < values; ++v, at += width) {
      if (a.type == 2)
        a.texts.push_back(LE::getText(area.data(), at + kTextAt, kTextValue - kTextAt));
      else
        a.numbers.emplace_back(LE::get32(area.data(), at), LE::get64(area.data(), at + 4));
    }
    attributes.push_back(std::move(a));
  }
  // Bytes left over after the last attribute also refuse the area.
  if (at != area.size()) return std::nullopt;
  return attributes;
}

}  // namespace Sim
