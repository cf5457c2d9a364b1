/*
 * Sends each log line to one of three places: the calling thread's hold if it has one, else the
 * installed hook, else the system log. General and info lines share one hook, and error lines from
 * LogError have their own. The component table lives here too, with the code that builds a tagged
 * format and turns user text into a component id.
 */
#include "support/QrelFWLog.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "support/QrelFWLogHold.h"

namespace QrelFirewall {

namespace {

// The position is the component id, so the order must match FWLogComponentId and the first entries
// of g_qrelfw_verbose. A new preset needs all three extended, and kFWPresetLogComponents raised.
const char* const kPresetNames[kFWPresetLogComponents] = {
    "misc",     "api",  "library",  "lexer", "parser", "io",   "msgbuf", "cmd",  "address", "rule",
    "protocol", "util", "protobuf", "tarn",  "ipfix",  "flow", "filter", "trie", "cache"};

std::atomic<FWLogHook_t> gGeneralHook{nullptr};
std::atomic<FWLogHook_t> gErrorHook{nullptr};

}  // namespace

// The slots after the presets are zero-filled: not registered, level 0 and an empty name.
FWLogComponent_t g_qrelfw_verbose[kFWMaxLogComponents] = {
    {1, 0, "misc"},     {1, 0, "api"},    {1, 0, "library"},  {1, 0, "lexer"},   {1, 0, "parser"},
    {1, 0, "io"},       {1, 0, "msgbuf"}, {1, 0, "cmd"},      {1, 0, "address"}, {1, 0, "rule"},
    {1, 0, "protocol"}, {1, 0, "util"},   {1, 0, "protobuf"}, {1, 0, "tarn"},    {1, 0, "ipfix"},
    {1, 0, "flow"},     {1, 0, "filter"}, {1, 0, "trie"},     {1, 0, "cache"},
};

uint32_t g_qrelfw_max_component = kFWPresetLogComponents;

Locks::Mutex g_qrelfw_verbose_mutex;

void LogV(int priority, const char* format, va_list args) {
  if (LogHold* hold = LogHold::current()) {
    hold->keep(LogHold::Sink::kGeneral, priority, format, args);
    return;
  }
  FWLogHook_t hook = gGeneralHook.load();
  if (hook) {
    hook(format, args);
    return;
  }
  // Reached only when neither a hold nor a hook took the line, so a wrong priority goes unnoticed
  // while one is in place and ends the process without them.
  if (priority != LOG_DEBUG && priority != LOG_WARNING && priority != LOG_INFO &&
      priority != LOG_ERR) {
    syslog(LOG_ERR, "%s", "Invalid log level.");
    std::abort();
  }
  vsyslog(priority, format, args);
}

void Log(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(priority, format, args);
  va_end(args);
}

void LogInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FWLogHook_t hook = gGeneralHook.load();
  if (LogHold* hold = LogHold::current())
    hold->keep(LogHold::Sink::kInfo, LOG_INFO, format, args);
  else if (hook)
    hook(format, args);
  else
    vsyslog(LOG_INFO, format, args);
  va_end(args);
}

void LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FWLogHook_t hook = gErrorHook.load();
  if (LogHold* hold = LogHold::current())
    hold->keep(LogHold::Sink::kError, LOG_ERR, format, args);
  else if (hook)
    hook(format, args);
  else
    vsyslog(LOG_ERR, format, args);
  va_end(args);
}

// The two stores are separate: a thread that logs between them can meet the new general hook and
// the old error hook.
void SetLogHooks(FWLogHook_t general, FWLogHook_t error) {
  gGeneralHook.store(general);
  gErrorHook.store(error);
}

std::string ComponentLogFormat(int priority, uint32_t component, const char* format) {
  const char* tag = "DEBUG";
  switch (priority) {
    case LOG_INFO:
      tag = "INFO";
      break;
    case LOG_WARNING:
      tag = "WARN";
      break;
    case LOG_ERR:
      tag = "ERROR";
      break;
    default:
      break;
  }
  std::string out = "[";
  out += tag;
  out += '(';
  const char* name = LogName(component);
  // The bound stops at the name array's size even if no terminator is found. An id out of range
  // has an empty name and gives "[WARN()] "; a name "a%b" becomes "a%%b".
  for (size_t i = 0; i < sizeof(FWLogComponent_t::name) && name[i]; ++i) {
    if (name[i] == '%') out += '%';
    out += name[i];
  }
  out += ")] ";
  if (format) out += format;
  out += '\n';
  return out;
}

bool ParseLogComponent(const char* text, uint32_t* id) {
  if (text == nullptr || id == nullptr) return false;
  // A leading digit selects the numeric form, so a minus sign never gets here. Base 0 applies:
  // "11" and "0xb" are both 11. Ids 0 to 63 and 255 pass, 64 to 254 do not.
  if (std::isdigit(static_cast<unsigned char>(text[0]))) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0') return false;
    unsigned long u = static_cast<unsigned long>(value);
    if (u != kFWAllLogComponents && u >= kFWMaxLogComponents) return false;
    *id = static_cast<uint32_t>(u);
    return true;
  }
  if (strcasecmp(text, "all") == 0) {
    *id = kFWAllLogComponents;
    return true;
  }
  for (uint32_t i = 0; i < kFWPresetLogComponents; ++i) {
    if (strcasecmp(text, kPresetNames[i]) == 0) {
      *id = i;
      return true;
    }
  }
  return false;
}

}  // namespace QrelFirewall
