// The log components behind FW_RegisterComponent, FW_SetVerboseLevel and
// their kin, and FW_Log's line for a component.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "qrelfw/FWStatus.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

// 3 for a null argument or a name of 16 characters or more, 54 when every
// slot is taken; a failure of the registration lock is thrown.
FWStatus_t RegisterLogComponent(const char* name, uint32_t* id);
// "all" for kFWAllLogComponents, "unknown" for an id not registered.
const char* LogComponentName(uint32_t id);
// kFWMaxLogComponents when no component has the name (any case).
uint32_t LogComponentId(const char* name);
uint32_t LogComponentCount();
// kFWAllLogComponents sets every registered component.
void SetLogLevel(uint32_t component, uint32_t level);
FWStatus_t GetLogLevel(uint32_t component, uint32_t* level);
// One line of a registered component at debug, info, warning or error.
FWStatus_t LogForComponent(uint32_t priority, uint32_t component, const char* format, va_list args);

}  // namespace QrelFirewall
