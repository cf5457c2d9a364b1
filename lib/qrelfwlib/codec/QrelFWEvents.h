// Daemon events behind the FW_*Event* entry points: the parameters and
// metadata strings come as the entry points' variable arguments.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "qrelfw/FWEvents.h"

namespace QrelFirewall {

FWStatus_t CreateEvent(FWEvent_t** out, uint32_t eventId, const char* sourceId, uint32_t paramCount,
                       va_list params);
FWStatus_t AddEventMetaData(FWEvent_t* event, uint32_t stringCount, va_list strings);
FWStatus_t GetEventBytes(FWEvent_t* event, void** data, uint32_t* length);
FWStatus_t DestroyEvent(FWEvent_t* event);

}  // namespace QrelFirewall
