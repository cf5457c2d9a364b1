// Daemon events: built here, serialised for the daemon's channel.  An event
// lives from FW_CreateEvent to FW_DestroyEvent; the bytes FW_GetEventBytes
// hands out belong to the event and stay valid until its next call.  A null
// argument answers 3, running out of memory 8.  Any thread may build events;
// one event is used by one thread at a time.
#pragma once

#include <cstdint>

#include "qrelfw/FWStatus.h"

struct FWEvent_t;

// Then paramCount const char* parameters.  The event starts with the
// metadata pair "version" = "2" and the current time in seconds.
FWStatus_t FW_CreateEvent(FWEvent_t** out, uint32_t eventId, const char* sourceId,
                          uint32_t paramCount, ...);
// Then stringCount const char*: key, value, key, value ...  An odd count is
// refused with 3; a null key or value stops at that pair with 3, keeping
// the pairs before it.
FWStatus_t FW_AddEventMetaData(FWEvent_t* event, uint32_t stringCount, ...);
FWStatus_t FW_GetEventBytes(FWEvent_t* event, void** data, uint32_t* length);
FWStatus_t FW_DestroyEvent(FWEvent_t* event);
