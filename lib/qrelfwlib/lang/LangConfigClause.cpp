/*
 * Stores the caller's IO configuration, replacing or dropping an earlier one, and sets the default
 * port designator of the current parse.
 */
#include "lang/LangConfigClause.h"

#include <cstring>

#include "lang/LangParseContext.h"

namespace QrelFirewall {

void LangKeepConfig(const LangErrorSink& sink, CQrelFWCmdConfig* config) {
  delete *sink.cmdConfig;
  *sink.cmdConfig = config;
}

void LangDropConfig(CQrelFWCmdConfig** config) {
  if (config == nullptr) return;
  delete *config;
  *config = nullptr;
}

void LangSetDefaultAgent(const LangErrorSink& sink, const char* agent, const pyx_port_t* port) {
  if (std::strlen(agent) >= pyx_port_t::kAgentWidth)
    sink.failf<256>(FW_STATUS_NAME_TOO_LONG, "agent name (%s) is too long", agent);
  pyx_port_t& defaults = LangParseContext::current()->defaultPort();
  // The copy comes first because it overwrites the whole designator, including the agent set next.
  defaults = *port;
  defaults.setAgent(agent);
}

}  // namespace QrelFirewall
