// Daemon events: a pelkEvent message and the bytes of its last
// serialisation.
#include "codec/QrelFWEvents.h"

#include <ctime>
#include <string>

#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoWrite.h"

using namespace QrelFirewall;

// Builds daemon events and hands out their serialised form. An event is created with its
// parameters, may be given more metadata, is serialised on request and is finally destroyed by the
// caller. The bytes live inside the event, so a pointer from GetEventBytes lasts only until the
// next GetEventBytes or DestroyEvent on it.
struct FWEvent_t {
  tarn::pelkEvent message;
  std::string bytes;
};

namespace {

bool apiDebug() {
  return LogLevel(FW_LOG_API) > 1;
}

FWStatus_t addMetaData(FWEvent_t* event, uint32_t count, va_list args) {
  // count is the number of strings, not of pairs: 4 means two pairs, and 3 is refused before any
  // argument is read.
  if (!event || count % 2 != 0) return FW_STATUS_INVALID_ARGUMENT;
  const int id = event->message.eventid();
  for (uint32_t pair = 0; pair < count / 2; ++pair) {
    // Key and value are taken in separate statements because the order of two va_arg calls within
    // one argument list is not fixed.
    const char* key = va_arg(args, const char*);
    const char* value = va_arg(args, const char*);
    if (!key) {
      Log(LOG_WARNING, "[WARN] #%u metadata key of event %d is null\n", pair, id);
      // Pairs added before the null one stay on the event.
      return FW_STATUS_INVALID_ARGUMENT;
    }
    if (!value) {
      Log(LOG_WARNING, "[WARN] #%u metadata value of event %d is null\n", pair, id);
      return FW_STATUS_INVALID_ARGUMENT;
    }
    tarn::keyValue* entry = event->message.add_metadata();
    entry->set_key(key);
    entry->set_value(value);
    if (apiDebug())
      Log(LOG_DEBUG, "[DEBUG(%s)] added metadata (%s, %s) to event %d\n", LogName(FW_LOG_API), key,
          value, id);
  }
  return FW_STATUS_OK;
}

FWStatus_t addMetaData(FWEvent_t* event, uint32_t count, ...) {
  va_list args;
  va_start(args, count);
  // Overload resolution prefers the va_list version to the variadic one, so this does not call
  // itself.
  const FWStatus_t status = addMetaData(event, count, args);
  va_end(args);
  return status;
}

}  // namespace

FWStatus_t QrelFirewall::CreateEvent(FWEvent_t** out, uint32_t eventId, const char* sourceId,
                                     uint32_t paramCount, va_list params) {
  if (!out || !sourceId) return FW_STATUS_INVALID_ARGUMENT;
  *out = nullptr;
  auto* event = new FWEvent_t;
  const int id = static_cast<int>(eventId);
  event->message.set_eventid(id);
  event->message.set_timestamp(static_cast<int64_t>(std::time(nullptr)));
  event->message.set_sourceid(sourceId);
  // Every event carries this pair as its first metadata entry, ahead of what AddEventMetaData
  // appends.
  FWStatus_t status = addMetaData(event, 2, "version", "2");
  for (uint32_t i = 0; status == FW_STATUS_OK && i < paramCount; ++i) {
    const char* parameter = va_arg(params, const char*);
    if (!parameter) {
      Log(LOG_WARNING, "[WARN] #%u parameter of event %d is null\n", i, id);
      status = FW_STATUS_INVALID_ARGUMENT;
    } else {
      event->message.add_msgparameters(parameter);
    }
  }
  if (status != FW_STATUS_OK) {
    // A null parameter discards the whole event, and *out stays null.
    delete event;
    return status;
  }
  if (apiDebug()) Log(LOG_DEBUG, "[DEBUG(%s)] created event %d\n", LogName(FW_LOG_API), id);
  *out = event;
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::AddEventMetaData(FWEvent_t* event, uint32_t stringCount, va_list strings) {
  return addMetaData(event, stringCount, strings);
}

FWStatus_t QrelFirewall::GetEventBytes(FWEvent_t* event, void** data, uint32_t* length) {
  if (!event || !data || !length) return FW_STATUS_INVALID_ARGUMENT;
  *data = nullptr;
  *length = 0;
  // Serialising replaces the stored bytes, so metadata added since the last call is included.
  if (!SerializeCompleteToString(event->message, &event->bytes)) {
    Log(LOG_WARNING, "[WARN] Failed to convert event %d\n", event->message.eventid());
    return FW_STATUS_PARSING_ERROR;
  }
  *data = event->bytes.data();
  *length = static_cast<uint32_t>(event->bytes.size());
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::DestroyEvent(FWEvent_t* event) {
  if (!event) return FW_STATUS_INVALID_ARGUMENT;
  // The line reads the id from the event, so it has to come before the delete.
  if (apiDebug())
    Log(LOG_DEBUG, "[DEBUG(%s)] destroyed event %d\n", LogName(FW_LOG_API),
        event->message.eventid());
  delete event;
  return FW_STATUS_OK;
}
