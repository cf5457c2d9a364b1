/*
 * Builds the command that sets a port's root rulesets, either from one name for both layers or
 * from a name for each; the names are settled before the command is allocated.
 */
#include "lang/LangRuleSetCommands.h"

#include <cstdio>
#include <cstring>

#include "kernel/QrelFWCmdSetRootRuleSet.h"

namespace QrelFirewall {

namespace {

constexpr size_t kLayer2SuffixRoom = 3;

}  // namespace

CQrelFWCmd* LangSetRootRuleSet(const LangErrorSink& sink, const pyx_port_t* port,
                               const char* name) {
  // The layer-2 id has to hold the name, "_L2" and the NUL: 60 characters make 60 + 3 + 1 = 64
  // bytes. With a longer name snprintf below would cut the suffix.
  if (std::strlen(name) >= FWRuleSetID_t::kSize - kLayer2SuffixRoom)
    sink.failf<256>(FW_STATUS_ID_TOO_LONG, "root ruleset name (%s) is too long", name);
  FWRuleSetID_t layer3 = LangRuleSetName(sink, name);
  FWRuleSetID_t layer2{};
  std::snprintf(layer2.id, sizeof layer2.id, "%s_L2", name);
  CQrelFWCmd* command = nullptr;
  sink.guarded([&] { command = new CQrelFWCmdSetRootRuleSet(port, layer3, layer2); });
  return command;
}

CQrelFWCmd* LangSetRootRuleSets(const LangErrorSink& sink, const pyx_port_t* port,
                                const char* layer3, const char* layer2) {
  FWRuleSetID_t first = LangRuleSetName(sink, layer3);
  FWRuleSetID_t second = LangRuleSetName(sink, layer2);
  CQrelFWCmd* command = nullptr;
  sink.guarded([&] { command = new CQrelFWCmdSetRootRuleSet(port, first, second); });
  return command;
}

}  // namespace QrelFirewall
