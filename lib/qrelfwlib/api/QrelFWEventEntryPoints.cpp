// The event calls log their entry line only.  Nothing thrown leaves them:
// running out of memory is 8.
#include <cstdarg>

#include "codec/QrelFWEvents.h"
#include "qrelfw/FWEvents.h"
#include "support/QrelFWEntryPoint.h"

using namespace QrelFirewall;

namespace {

// The name serves the entry line alone. Guard receives just the convention and the work, and its
// status is returned as it is.
template <typename Work>
FWStatus_t runEventCall(const char* name, Work&& work) {
  LogEntryPoint(name);
  return Guard(ClosedConvention{}, work);
}

}  // namespace

// paramCount has to match the variadic arguments, since nothing in the list itself marks its end.
FWStatus_t FW_CreateEvent(FWEvent_t** out, uint32_t eventId, const char* sourceId,
                          uint32_t paramCount, ...) {
  va_list params;
  va_start(params, paramCount);
  const FWStatus_t status = runEventCall(
      "FW_CreateEvent", [&] { return CreateEvent(out, eventId, sourceId, paramCount, params); });
  // va_end must run in the function that called va_start, so the status waits in a local instead
  // of being returned directly. Guard turning exceptions into a status is what lets control reach
  // this line.
  va_end(params);
  return status;
}

// Follows the same va_list order as FW_CreateEvent, with stringCount giving the number of strings
// that follow.
FWStatus_t FW_AddEventMetaData(FWEvent_t* event, uint32_t stringCount, ...) {
  va_list strings;
  va_start(strings, stringCount);
  const FWStatus_t status = runEventCall(
      "FW_AddEventMetaData", [&] { return AddEventMetaData(event, stringCount, strings); });
  va_end(strings);
  return status;
}

FWStatus_t FW_GetEventBytes(FWEvent_t* event, void** data, uint32_t* length) {
  return runEventCall("FW_GetEventBytes", [&] { return GetEventBytes(event, data, length); });
}

FWStatus_t FW_DestroyEvent(FWEvent_t* event) {
  return runEventCall("FW_DestroyEvent", [&] { return DestroyEvent(event); });
}
