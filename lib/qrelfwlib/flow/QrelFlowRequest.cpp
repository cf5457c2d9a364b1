// A serialised FlowRequest as a plain record.
#include "flow/QrelFlowRequest.h"

#include <cstdlib>
#include <cstring>

#include "codec/QrelFWConfigFile.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFlowRecords.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

namespace {

using Request = tarn::FlowRequest;

// On failure out->vnics is null and out->vnicCount 0: nothing half-built
// is left for the caller to use or free.
FWStatus_t loadVnics(const Request& request, FWFlowRequestParams_t* out, bool quoteBadText) {
  // Callers rule out a count of 0 first, because calloc may return null for an empty request and
  // that would be reported as out of memory.
  const int count = request.vnicuuid_size();
  auto* vnics =
      static_cast<FWVnicId_t*>(std::calloc(static_cast<size_t>(count), sizeof(FWVnicId_t)));
  if (!vnics) return FW_STATUS_OUT_OF_MEMORY;
  for (int i = 0; i < count; ++i) {
    const std::string& text = request.vnicuuid(i);
    int index = 0;
    if (!string2vnicid(vnics[i].uuid, &index, text.c_str())) {
      if (quoteBadText)
        Log(LOG_ERR, "[ERROR] Bad Vnic format specified: %s\n", text.c_str());
      else
        Log(LOG_ERR, "[ERROR] Bad Vnic format specified\n");
      // The array is handed to out only after every text has parsed, so freeing it here leaves no
      // pointer to it behind.
      std::free(vnics);
      return FW_STATUS_INVALID_INPUT_BUFFER;
    }
    vnics[i].index = index;
  }
  out->vnicCount = static_cast<uint32_t>(count);
  out->vnics = vnics;
  return FW_STATUS_OK;
}

// Relies on out being zeroed by LoadFlowRequest: an option the request does not carry is simply
// not written and so reads as 0. A refused request may still leave the action and some numbers
// filled in, so go by the status before reading them.
FWStatus_t convert(const Request& r, FWFlowRequestParams_t* out) {
  switch (r.actiontype()) {
    case Request::PULL_AGGREGATED_FLOWS:
      out->action = FW_FLOW_PULL_AGGREGATED;
      out->maxFlows = static_cast<uint32_t>(r.maxflows());
      if (r.has_maxpackets()) out->maxPackets = static_cast<uint32_t>(r.maxpackets());
      return FW_STATUS_OK;
    case Request::START_LIVE_FLOWS:
      out->action = FW_FLOW_START_LIVE;
      out->maxFlows = static_cast<uint32_t>(r.maxflows());
      if (r.vnicuuid_size() == 0) {
        Log(LOG_ERR, "[ERROR] No Vnics specified in Start Live Flow request\n");
        return FW_STATUS_INVALID_INPUT_BUFFER;
      }
      if (r.has_interval()) out->interval = static_cast<uint32_t>(r.interval());
      if (r.has_duration()) out->duration = static_cast<uint32_t>(r.duration());
      // Zero stands for "not given", so the two are compared only when both are set. Interval 10
      // with duration 5 is refused, while 10 with 10, or 10 with no duration, passes.
      if (out->interval != 0 && out->duration != 0 && out->duration < out->interval) {
        Log(LOG_ERR, "[ERROR] Invalid values for interval %d and duration %d specified\n",
            static_cast<int>(out->interval), static_cast<int>(out->duration));
        return FW_STATUS_INVALID_INPUT_BUFFER;
      }
      return loadVnics(r, out, true);
    case Request::STOP_LIVE_FLOWS:
      out->action = FW_FLOW_STOP_LIVE;
      // Unlike start and continue, a stop without vnics is valid and leaves vnicCount 0 and vnics
      // null.
      if (r.vnicuuid_size() == 0) return FW_STATUS_OK;
      return loadVnics(r, out, false);
    case Request::CONTINUE_LIVE_FLOWS:
      out->action = FW_FLOW_CONTINUE_LIVE;
      if (r.vnicuuid_size() == 0) {
        Log(LOG_ERR, "[ERROR] No Vnics specified in Continue Live Flow request\n");
        return FW_STATUS_INVALID_INPUT_BUFFER;
      }
      if (!r.has_duration() || r.duration() == 0) {
        Log(LOG_ERR, "[ERROR] Duration must be specified\n");
        return FW_STATUS_INVALID_INPUT_BUFFER;
      }
      out->duration = static_cast<uint32_t>(r.duration());
      return loadVnics(r, out, false);
  }
  // Reached when the action matches none of the cases above.
  return FW_STATUS_INVALID_INPUT_BUFFER;
}

}  // namespace

FWStatus_t QrelFirewall::LoadFlowRequest(const void* data, uint32_t length,
                                         FWFlowRequestParams_t* out) {
  if (!data || length == 0 || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  Request request;
  if (!ParseMessageBytes(&request, data, length)) {
    Log(LOG_ERR, "[ERROR] failed to parse flow req\n");
    return FW_STATUS_PARSING_ERROR;
  }
  // Cleared only once the message has parsed, so the earlier failures leave out as the caller had
  // it. Any vnics array from a previous call must be freed beforehand, since its pointer is
  // overwritten here.
  std::memset(out, 0, sizeof *out);
  return convert(request, out);
}
