// Log components and their levels at the library interface, and FW_Log.
#include <cstdarg>

#include "support/QrelFWEntryPoint.h"
#include "support/QrelFWLogLevels.h"

using namespace QrelFirewall;

// Forwards component registration, name lookup, level changes and formatted logging to the
// log-level support. Registering and logging run under Guard; the lookups and level calls go
// straight through.
FWStatus_t FW_RegisterComponent(const char* name, uint32_t* id) {
  return Guard(ClosedConvention{}, [&] { return RegisterLogComponent(name, id); });
}

FWStatus_t FW_UnregisterComponent(uint32_t /*id*/) {
  // Nothing is removed, whatever the id.
  return FW_STATUS_NOT_SUPPORTED;
}

const char* FW_GetComponentName(uint32_t id) {
  return LogComponentName(id);
}

uint32_t FW_GetComponentId(const char* name) {
  return LogComponentId(name);
}

uint32_t FW_GetMaxComponent() {
  return LogComponentCount();
}

void FW_SetVerboseLevel(uint32_t component, uint32_t level) {
  SetLogLevel(component, level);
}

FWStatus_t FW_GetVerboseLevel(uint32_t component, uint32_t* level) {
  return GetLogLevel(component, level);
}

FWStatus_t FW_Log(uint32_t priority, uint32_t component, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The status is held in a local so that va_end runs before the return, as every va_start
  // requires.
  const FWStatus_t status =
      Guard(ClosedConvention{}, [&] { return LogForComponent(priority, component, format, args); });
  va_end(args);
  return status;
}
