// Ruleset commands whose arguments need more than a name check: the root
// rulesets of a port and the rule queries by id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/QrelFWCmd.h"
#include "lang/LangErrorSink.h"
#include "lang/LangNames.h"
#include "model/QrelFWIDList.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

// One name for both layers: the layer-2 root is the name with "_L2", so the
// name may be at most 60 characters.
CQrelFWCmd* LangSetRootRuleSet(const LangErrorSink& sink, const pyx_port_t* port, const char* name);
CQrelFWCmd* LangSetRootRuleSets(const LangErrorSink& sink, const pyx_port_t* port,
                                const char* layer3, const char* layer2);

// The command does not own a list it is given, so it gets a copy of the ids
// and the parsed list goes here.
template <typename Query>
CQrelFWCmd* LangRuleQueryByIds(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                               CQrelFWIDList* ids, uint32_t ruleType) {
  std::unique_ptr<CQrelFWIDList> parsed(ids);
  FWRuleSetID_t id = LangRuleSetName(sink, name);
  CQrelFWCmd* command = nullptr;
  sink.guarded([&] {
    std::vector<uint32_t> values(parsed->getIds().begin(), parsed->getIds().end());
    command = new Query(port, id, static_cast<uint32_t>(values.size()), values.data(), ruleType);
  });
  return command;
}

// A page of rules or statistics from `start`.
template <typename Query>
CQrelFWCmd* LangRuleQueryPage(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                              int64_t start, uint32_t ruleType) {
  constexpr uint32_t kPage = 10000;
  FWRuleSetID_t id = LangRuleSetName(sink, name);
  uint32_t first = LangWord(sink, start, "rule position value overflows");
  CQrelFWCmd* command = nullptr;
  sink.guarded([&] { command = new Query(port, id, kPage, first, ruleType); });
  return command;
}

}  // namespace QrelFirewall
