// The kernel's flow-collection bit follows the feature switches.  The
// read-modify-write of the kernel's configuration runs without the feature
// lock; the switches are read under it once.
#include "flow/QrelFlowFeatureSync.h"

#include <vector>

#include "byteorder/ByteOrder.h"
#include "flow/QrelFlowIoctl.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfw/FWFlowExclusion.h"
#include "qrelfw/FWFlowRequests.h"
#include "support/QrelFWFeatureFlags.h"

using namespace QrelFirewall;

namespace {

constexpr uint32_t kRecordRoom = FlowConfig::kExclusionSlots * FWFlowExclusion_t::kSize;

// The records go back as they came; a length that is not whole records
// inside the room given would send the kernel bytes it never wrote.
bool wholeRecordsInRoom(uint32_t length) {
  return length % FWFlowExclusion_t::kSize == 0 && length <= kRecordRoom;
}

}  // namespace

FWStatus_t QrelFirewall::SyncFeatureFlags() {
  CQrelFlowIoctl channel;
  std::vector<FWFlowExclusion_t> records;
  try {
    records.resize(FlowConfig::kExclusionSlots);
  } catch (const std::bad_alloc&) {
    return FW_STATUS_OUT_OF_MEMORY;
  }
  uint8_t block[FlowConfig::kSize] = {};
  ByteOrder::LE::put32(block, FlowConfig::kDataLength, kRecordRoom);
  ByteOrder::LE::putPtr(block, FlowConfig::kData, records.data());
  FWStatus_t status = channel.getFlowConfig(block);
  if (status != FW_STATUS_OK) return status;

  const uint32_t flags = ByteOrder::LE::get32(block, FlowConfig::kFlags);
  const bool collectionOff = flags & FW_FLOW_COLLECTION_OFF;
  if (isAnyFeatureOn() != collectionOff) return FW_STATUS_OK;
  if (!wholeRecordsInRoom(ByteOrder::LE::get32(block, FlowConfig::kDataLength)))
    return FW_STATUS_BAD_MESSAGE;
  ByteOrder::LE::put32(block, FlowConfig::kFlags, flags ^ FW_FLOW_COLLECTION_OFF);
  return channel.setFlowConfig(block);
}
