// Flow-filter configuration between the file's message and the kernel form.
#include "codec/QrelFWFlowConfigCodec.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "codec/QrelFWFlowExclusionCodec.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFeatureFlags.h"
#include "support/QrelFWFeatureFlags.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Converts the flow-filter configuration between the schema message and the kernel's flags and
// exclusion records. Both directions walk one table that ties each aggregation bit to its getter
// and setter, so a new bit needs only a new row. Reading a message also changes the process-wide
// flow monitoring switch.
struct AggregationBit {
  uint32_t bit;
  bool (tarn::FlowAggregation::*get)() const;
  void (tarn::FlowAggregation::*set)(bool);
};

const AggregationBit kAggregationBits[] = {
    {FW_FLOW_AGGREGATE_SOURCE, &tarn::FlowAggregation::includesource,
     &tarn::FlowAggregation::set_includesource},
    {FW_FLOW_AGGREGATE_DEST, &tarn::FlowAggregation::includedest,
     &tarn::FlowAggregation::set_includedest},
    {FW_FLOW_AGGREGATE_PROTOCOL, &tarn::FlowAggregation::includeprotocol,
     &tarn::FlowAggregation::set_includeprotocol},
    {FW_FLOW_AGGREGATE_SOURCE_PORT, &tarn::FlowAggregation::includesourceport,
     &tarn::FlowAggregation::set_includesourceport},
    {FW_FLOW_AGGREGATE_DEST_PORT, &tarn::FlowAggregation::includedestport,
     &tarn::FlowAggregation::set_includedestport},
};

}  // namespace

FWStatus_t flowConfigFromMessage(const tarn::FlowConfiguration& m, FWFlowConfig_t* out) {
  // Clearing first means that out holds zeros and no records after any failure. On success the
  // caller owns the calloc'ed records.
  std::memset(out, 0, sizeof *out);
  uint32_t flags = 0;
  if (m.performaggregation()) {
    flags = FW_FLOW_AGGREGATION_BASE;
    for (const AggregationBit& a : kAggregationBits)
      if ((m.aggregation().*a.get)()) flags |= a.bit;
  }
  // The switch has to be set before isAnyFeatureOn() is asked. With disableflows true but IPFIX
  // export at 1, collection therefore stays on. The switch keeps its new value even if a filter
  // below fails to convert.
  if (SetFeatureFlag(FW_FEATURE_FLOW_MONITORING, m.disableflows() ? 0 : 1) != FW_STATUS_OK)
    Log(LOG_WARNING, "[WARN] Unable to set feature flag.\n");
  if (!isAnyFeatureOn()) flags |= FW_FLOW_COLLECTION_OFF;
  if (m.has_ignoreallowpackets() && m.ignoreallowpackets()) {
    Log(LOG_WARNING, "[WARN] dropping flow records of allowed packets is unsupported.\n");
    flags |= FW_FLOW_IGNORE_ALLOW;
  }
  if (m.has_ignoredroppackets() && m.ignoredroppackets()) flags |= FW_FLOW_IGNORE_DROP;
  if (m.has_disablelayer2() && m.disablelayer2()) flags |= FW_FLOW_LAYER2_OFF;

  const uint64_t count = static_cast<uint64_t>(m.filters_size());
  // The product is formed in 64 bits so that it can be compared with the 32-bit limit before being
  // narrowed.
  const uint64_t size = count * FWFlowExclusion_t::kSize;
  if (size > std::numeric_limits<uint32_t>::max()) {
    Log(LOG_WARNING, "[WARN] too many flow filters causing integer overflow: %d\n",
        m.filters_size());
    return FW_STATUS_INTEGER_TOO_LARGE;
  }
  // With no filters one record is still allocated, so a null result can only mean that memory ran
  // out.
  auto* records =
      static_cast<FWFlowExclusion_t*>(std::calloc(count ? count : 1, sizeof(FWFlowExclusion_t)));
  if (!records) return FW_STATUS_OUT_OF_MEMORY;
  for (int i = 0; i < m.filters_size(); ++i) {
    if (!flowExclusionFromMessage(m.filters(i), records[i].raw)) {
      std::free(records);
      return FW_STATUS_PARSING_ERROR;
    }
  }
  out->flags = flags;
  out->size = static_cast<uint32_t>(size);
  out->records = records;
  return FW_STATUS_OK;
}

void flowConfigToMessage(const FWFlowConfig_t& c, tarn::FlowConfiguration* m) {
  // FW_FLOW_AGGREGATION_BASE has to contain this bit for the setting to survive a round trip.
  m->set_performaggregation((c.flags & FW_FLOW_AGGREGATION_ON) != 0);
  tarn::FlowAggregation* aggregation = m->mutable_aggregation();
  for (const AggregationBit& a : kAggregationBits) (aggregation->*a.set)((c.flags & a.bit) != 0);
  // This reflects the combined state of both switches when the flags were built, not the file's
  // own disableflows.
  m->set_disableflows((c.flags & FW_FLOW_COLLECTION_OFF) != 0);
  m->set_disablelayer2((c.flags & FW_FLOW_LAYER2_OFF) != 0);
  // The two ignore fields are left absent when their bit is clear, which the has_ tests in
  // flowConfigFromMessage read as off.
  if (c.flags & FW_FLOW_IGNORE_ALLOW) m->set_ignoreallowpackets(true);
  if (c.flags & FW_FLOW_IGNORE_DROP) m->set_ignoredroppackets(true);
  // size counts bytes, so it is divided back into records.
  const uint32_t count = c.size / FWFlowExclusion_t::kSize;
  for (uint32_t i = 0; i < count; ++i) flowExclusionToMessage(c.records[i].raw, m->add_filters());
}

}  // namespace QrelFirewall
