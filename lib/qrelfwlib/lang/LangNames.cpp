/*
 * Turns names and numbers from the rule text into the fixed-size values commands hold, reporting
 * through the sink whatever does not fit.
 */
#include "lang/LangNames.h"

#include <cstring>

namespace QrelFirewall {

FWRuleSetID_t LangRuleSetName(const LangErrorSink& sink, const char* name) {
  if (std::strlen(name) >= FWRuleSetID_t::kSize)
    sink.failf<256>(FW_STATUS_ID_TOO_LONG, "ruleset name (%s) is too long", name);
  FWRuleSetID_t id{};
  // One byte of the zeroed field is left unwritten, so the copied name keeps its terminating NUL.
  std::strncpy(id.id, name, sizeof id.id - 1);
  return id;
}

FWAddrSetID_t LangAddrSetName(const LangErrorSink& sink, const char* name) {
  if (std::strlen(name) >= FWAddrSetID_t::kSize)
    sink.failf<256>(FW_STATUS_ID_TOO_LONG, "addrset name (%s) is too long", name);
  FWAddrSetID_t id{};
  std::strncpy(id.id, name, sizeof id.id - 1);
  return id;
}

uint32_t LangWord(const LangErrorSink& sink, int64_t number, const char* message) {
  // The cast makes a negative number huge, so one comparison covers both ends: -1 is refused,
  // 4294967295 passes.
  if (static_cast<uint64_t>(number) > UINT32_MAX) sink.fail(FW_STATUS_INTEGER_TOO_LARGE, message);
  return static_cast<uint32_t>(number);
}

}  // namespace QrelFirewall
