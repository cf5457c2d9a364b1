/*
 * Builds the commands for timeouts and the debug level. Each builder checks or converts its
 * arguments first and constructs the command last, inside the sink's guard, so a refused argument
 * comes to the sink ahead of anything the constructor does.
 */
#include "lang/LangSettingCommands.h"

#include <strings.h>

#include "kernel/QrelFWCmdEnableVerbose.h"
#include "kernel/QrelFWCmdGetTimeout.h"
#include "kernel/QrelFWCmdSetTimeout.h"
#include "lang/LangNames.h"
#include "support/QrelFWUtilTimeout.h"

namespace QrelFirewall {

namespace {

constexpr uint64_t kMaxDebugLevel = 15;

// `make` runs inside guarded, and the pointer stays null unless the construction finishes.
template <typename Make>
CQrelFWCmd* build(const LangErrorSink& sink, Make&& make) {
  CQrelFWCmd* command = nullptr;
  sink.guarded([&] { command = make(); });
  return command;
}

}  // namespace

void LangExpectTcp(const LangErrorSink& sink, const char* word) {
  if (strcasecmp(word, "tcp") != 0) sink.fail(FW_STATUS_PARSING_ERROR, "expecting keyword tcp");
}

CQrelFWCmd* LangSetTimeout(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                           int64_t value) {
  const uint32_t timeout = LangWord(sink, value, "invalid timeout value");
  return build(sink, [&] { return new CQrelFWCmdSetTimeout(port, name, timeout); });
}

CQrelFWCmd* LangSetAllTimeouts(const LangErrorSink& sink, const pyx_port_t* port,
                               const char* text) {
  uint32_t values[FWTimeout_t::kCount] = {};
  if (!string2timeouts(text, values, FWTimeout_t::kCount))
    sink.fail(FW_STATUS_PARSING_ERROR, "invalid timeouts");
  FWTimeout_t timeouts{};
  for (uint32_t i = 0; i < FWTimeout_t::kCount; ++i) {
    timeouts.setValue(i, values[i]);
    timeouts.setIsSet(i, true);
  }
  // The command is given the address of a local, so it must copy the values while it is
  // constructed.
  return build(sink, [&] { return new CQrelFWCmdSetTimeout(port, &timeouts); });
}

CQrelFWCmd* LangGetAllTimeouts(const LangErrorSink& sink, const pyx_port_t* port) {
  FWTimeout_t timeouts{};
  for (uint32_t i = 0; i < FWTimeout_t::kCount; ++i) timeouts.setIsSet(i, true);
  return build(sink, [&] { return new CQrelFWCmdGetTimeout(port, &timeouts); });
}

CQrelFWCmd* LangDebug(const LangErrorSink& sink, const pyx_port_t* port, const char* component,
                      int64_t level) {
  // The cast turns a negative level into a huge number, so -1 is refused just as 16 is. The level
  // is tested before the component, so a bad level goes to the sink even for a component that
  // would give null.
  if (static_cast<uint64_t>(level) > kMaxDebugLevel)
    sink.fail(FW_STATUS_INTEGER_TOO_LARGE, "debug level value overflows");
  uint32_t number = 0;
  if (strcasecmp(component, "dp") == 0 || strcasecmp(component, "pf") == 0)
    number = 1;
  else if (strcasecmp(component, "cp") == 0)
    number = 2;
  else
    return nullptr;
  return build(sink, [&] {
    return new CQrelFWCmdEnableVerbose(port, number, static_cast<uint32_t>(level));
  });
}

}  // namespace QrelFirewall
