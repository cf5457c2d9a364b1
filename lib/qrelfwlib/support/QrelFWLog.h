// The library's log sink and its log components.
//
// Every diagnostic line of the library goes through Log/LogV/LogInfo/LogError:
// to the system log, or to the hooks a host process installed with
// SetLogHooks.  Only the four priorities debug (7), info (6), warning (4) and
// error (3) exist.  Debug lines are tagged with a component and begin
// "[DEBUG(%s)] " with the component's name as the first argument; callers test
// the component's level before formatting anything:
//
//   if (LogLevel(FW_LOG_UTIL) > 0)
//     Log(LOG_DEBUG, "[DEBUG(%s)] wrote %s\n", LogName(FW_LOG_UTIL), path);
//
// Info, warning and error lines begin "[INFO] ", "[WARN] " and "[ERROR] ".
#pragma once

#include <syslog.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "locks/Mutex.h"
#include "qrelfw/FWTextUtil.h"

namespace QrelFirewall {

// A host process's replacement for the system log: the format and its
// arguments, without the priority.
typedef void (*FWLogHook_t)(const char* format, va_list args);

struct FWLogComponent_t {
  uint32_t registered;
  int32_t level;
  char name[16];
};

inline constexpr uint32_t kFWMaxLogComponents = 64;
inline constexpr uint32_t kFWPresetLogComponents = 19;
// Stands for every component where a component id comes from a user.
inline constexpr uint32_t kFWAllLogComponents = 255;

enum FWLogComponentId : uint32_t {
  FW_LOG_MISC = 0,
  FW_LOG_API = 1,
  FW_LOG_LIBRARY = 2,
  FW_LOG_LEXER = 3,
  FW_LOG_PARSER = 4,
  FW_LOG_IO = 5,
  FW_LOG_MSGBUF = 6,
  FW_LOG_CMD = 7,
  FW_LOG_ADDRESS = 8,
  FW_LOG_RULE = 9,
  FW_LOG_PROTOCOL = 10,
  FW_LOG_UTIL = 11,
  FW_LOG_PROTOBUF = 12,
  FW_LOG_TARN = 13,
  FW_LOG_IPFIX = 14,
  FW_LOG_FLOW = 15,
  FW_LOG_FILTER = 16,
  FW_LOG_TRIE = 17,
  FW_LOG_CACHE = 18,
};

extern FWLogComponent_t g_qrelfw_verbose[kFWMaxLogComponents];
extern uint32_t g_qrelfw_max_component;
// Guards registration of components; levels are read without it.
extern Locks::Mutex g_qrelfw_verbose_mutex;

inline int32_t LogLevel(uint32_t component) {
  return component < kFWMaxLogComponents ? g_qrelfw_verbose[component].level : 0;
}
// True when any component traces (level above 0).
inline bool LogAnyComponentOn() {
  for (uint32_t id = 0; id < kFWMaxLogComponents; ++id)
    if (g_qrelfw_verbose[id].level > 0) return true;
  return false;
}
inline const char* LogName(uint32_t component) {
  return component < kFWMaxLogComponents ? g_qrelfw_verbose[component].name : "";
}

void Log(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogV(int priority, const char* format, va_list args);
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Either hook may be null, which restores the system log for that slot.
void SetLogHooks(FWLogHook_t general, FWLogHook_t error);

// The format of a component-tagged line: "[DEBUG(name)] " (or INFO, WARN,
// ERROR by priority), the caller's format and "\n".  Any '%' in the
// component's name is doubled, so a name never acts as a conversion.
std::string ComponentLogFormat(int priority, uint32_t component, const char* format);

// The parser behind the public string2logcomponent.
bool ParseLogComponent(const char* text, uint32_t* id);

}  // namespace QrelFirewall
