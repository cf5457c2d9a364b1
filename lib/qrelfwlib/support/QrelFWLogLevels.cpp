// Registering log components, their levels, and lines logged for a
// component from outside the library.
#include "support/QrelFWLogLevels.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "locks/ScopedLock.h"

using namespace QrelFirewall;

namespace {

// Counts the terminating zero, so a stored name has at most kNameWidth - 1 characters.
constexpr size_t kNameWidth = sizeof(FWLogComponent_t::name);

// Does no range check of its own: component indexes the table directly, so both paths of
// SetLogLevel bound it by the registered count first.
void setLevel(uint32_t component, uint32_t level) {
  g_qrelfw_verbose[component].level = static_cast<int32_t>(level);
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] set component %s log level to %d\n", LogName(FW_LOG_API),
        LogName(component), static_cast<int>(level));
}

}  // namespace

FWStatus_t QrelFirewall::RegisterLogComponent(const char* name, uint32_t* id) {
  // The null tests come before strlen, which needs a real string. With a width of 16, a name of 15
  // characters passes and one of 16 is refused, as its terminator would not fit.
  if (name == nullptr || id == nullptr || std::strlen(name) > kNameWidth - 1)
    return FW_STATUS_INVALID_ARGUMENT;
  // Held from the capacity test until the count is raised, so two threads registering at once
  // cannot be given the same slot.
  Locks::ScopedLock lock(g_qrelfw_verbose_mutex);
  if (g_qrelfw_max_component >= kFWMaxLogComponents) return FW_STATUS_MAX_COMPONENTS;
  FWLogComponent_t& entry = g_qrelfw_verbose[g_qrelfw_max_component];
  // The copy below leaves out the terminator; the zeros written here supply it.
  std::memset(entry.name, 0, kNameWidth);
  std::memcpy(entry.name, name, std::strlen(name));
  // The entry's level is not set here. Ids follow the order of registration, and the count rises
  // only once the entry is filled.
  entry.registered = 1;
  *id = g_qrelfw_max_component++;
  return FW_STATUS_OK;
}

const char* QrelFirewall::LogComponentName(uint32_t id) {
  if (id == kFWAllLogComponents) return "all";
  if (id >= g_qrelfw_max_component) return "unknown";
  // Points into the table itself, so the caller must not free it.
  return g_qrelfw_verbose[id].name;
}

uint32_t QrelFirewall::LogComponentId(const char* name) {
  if (name == nullptr) return kFWMaxLogComponents;
  // Registration does not refuse a name already taken, so the lowest id wins when two components
  // share one.
  for (uint32_t i = 0; i < g_qrelfw_max_component; ++i) {
    if (strncasecmp(g_qrelfw_verbose[i].name, name, kNameWidth) == 0 &&
        std::strlen(name) < kNameWidth)
      return i;
  }
  // Cannot be mistaken for a real id: registration stops at this count, so the highest id is one
  // less.
  return kFWMaxLogComponents;
}

uint32_t QrelFirewall::LogComponentCount() {
  return g_qrelfw_max_component;
}

void QrelFirewall::SetLogLevel(uint32_t component, uint32_t level) {
  if (component == kFWAllLogComponents) {
    for (uint32_t i = 0; i < g_qrelfw_max_component; ++i) setLevel(i, level);
    return;
  }
  if (component >= g_qrelfw_max_component) {
    Log(LOG_WARNING, "[WARN] attempting to set verbose level of unknown component %u\n", component);
    return;
  }
  setLevel(component, level);
}

FWStatus_t QrelFirewall::GetLogLevel(uint32_t component, uint32_t* level) {
  // Tested before the null check of level, so an unknown component with a null level gives
  // FW_STATUS_COMPONENT_NOT_FOUND.
  if (component >= g_qrelfw_max_component) {
    Log(LOG_WARNING, "[WARN] attempting to get verbose level of unknown component %u\n", component);
    return FW_STATUS_COMPONENT_NOT_FOUND;
  }
  if (level == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *level = static_cast<uint32_t>(g_qrelfw_verbose[component].level);
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] got component %u (%s) log level %d\n", LogName(FW_LOG_API),
        component, LogName(component), static_cast<int>(*level));
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::LogForComponent(uint32_t priority, uint32_t component, const char* format,
                                         va_list args) {
  if (format == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Other syslog priorities, such as LOG_NOTICE, are refused. The component's own level is not
  // consulted in this function.
  if (priority != LOG_DEBUG && priority != LOG_INFO && priority != LOG_WARNING &&
      priority != LOG_ERR) {
    Log(LOG_ERR, "[ERROR] invalid log level %d\n", static_cast<int>(priority));
    return FW_STATUS_INVALID_ARGUMENT;
  }
  if (component >= g_qrelfw_max_component) {
    Log(LOG_ERR, "[ERROR] invalid log component %u\n", component);
    return FW_STATUS_INVALID_ARGUMENT;
  }
  // The component's name is text, never a conversion: ComponentLogFormat
  // doubles any '%' in it, so only the caller's own format takes arguments.
  const std::string lineFormat = ComponentLogFormat(static_cast<int>(priority), component, format);
  // Uses up args: the caller must not read from the list again, only end it. lineFormat is a named
  // local so that its text lasts through the call.
  LogV(static_cast<int>(priority), lineFormat.c_str(), args);
  return FW_STATUS_OK;
}
