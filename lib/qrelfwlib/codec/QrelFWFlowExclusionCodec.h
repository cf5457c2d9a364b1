// One flow-exclusion filter of the configuration file <-> one 162-byte
// kernel record.  Texts are those of the file: a leading "!" negates the item.
#pragma once

#include <cstdint>

namespace tarn {
class FlowExclusion;
}

namespace QrelFirewall {

// Fills a zeroed record; false after logging the failing item's warning.
bool flowExclusionFromMessage(const tarn::FlowExclusion& message, uint8_t* record);

// Throws CUnsupportedException for a record the file cannot hold: a source
// port (7), a protocol or ethertype count out of range (7), no item (16).
void flowExclusionToMessage(const uint8_t* record, tarn::FlowExclusion* message);

}  // namespace QrelFirewall
