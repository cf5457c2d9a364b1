// FW_GetRuleOfRuleSet, FW_GetStatOfRuleSet and FW_GetDlbOfRuleSet: one
// algorithm over the three per-rule queries, differing in the entry size.
#include <cstring>

#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdGetDlbOfRuleSet.h"
#include "kernel/QrelFWCmdGetRuleOfRuleSet.h"
#include "kernel/QrelFWCmdGetStatOfRuleSet.h"
#include "kernel/QrelFWCmdRuleType.h"
#include "qrelfw/FWRuleSets.h"

using namespace QrelFirewall;

namespace {

// With ids, the by-id form asks for those max ids; without, the paged form
// asks for max entries from start.  The entries follow an id area of max
// slots in both forms; at most max of them are copied, whatever the reply
// claims.
template <typename Query>
FWStatus_t runRuleQuery(const char* name, const char* what, FWLibHandle_t lib, pyx_port_t* port,
                        void* param, FWRuleSetID_t ruleset, uint32_t ruleType, uint32_t max,
                        uint32_t start, const uint32_t* ids, void* out, uint32_t* count) {
  return RunCommandWrapper(
      name, lib, param,
      [&] { return out != nullptr && max != 0 && count != nullptr && ruleType <= kFWMaxRuleType; },
      [&] {
        return ids ? new Query(port, ruleset, max, ids, ruleType)
                   : new Query(port, ruleset, max, start, ruleType);
      },
      [&](const uint8_t* reply) {
        using Body = typename Query::Body;
        const uint32_t n = CmdBody::returned(reply, Body::kReturned, max);
        const size_t entries = Body::kIds + 4 * static_cast<size_t>(max);
        std::memcpy(out, reply + entries, static_cast<size_t>(n) * Body::kEntrySize);
        *count = n;
        if (LogLevel(FW_LOG_API) > 0)
          Log(LOG_DEBUG, "[DEBUG(%s)] retrieved %d %s of ruleset %s\n", LogName(FW_LOG_API),
              static_cast<int>(n), what,
              CmdBody::name(reply, Body::kName, FWRuleSetID_t::kSize).c_str());
      });
}

}  // namespace

FWStatus_t FW_GetRuleOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                               uint32_t ruleType, uint32_t max, uint32_t start, const uint32_t* ids,
                               FWRule_t* rules, uint32_t* count) {
  return runRuleQuery<CQrelFWCmdGetRuleOfRuleSet>("FW_GetRuleOfRuleSet", "rules", lib, port, param,
                                                  name, ruleType, max, start, ids, rules, count);
}

FWStatus_t FW_GetStatOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                               uint32_t ruleType, uint32_t max, uint32_t start, const uint32_t* ids,
                               FWRuleStat_t* stats, uint32_t* count) {
  return runRuleQuery<CQrelFWCmdGetStatOfRuleSet>("FW_GetStatOfRuleSet", "stats", lib, port, param,
                                                  name, ruleType, max, start, ids, stats, count);
}

FWStatus_t FW_GetDlbOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                              uint32_t ruleType, uint32_t max, uint32_t start, const uint32_t* ids,
                              FWRuleDlb_t* dlbs, uint32_t* count) {
  return runRuleQuery<CQrelFWCmdGetDlbOfRuleSet>("FW_GetDlbOfRuleSet", "dlbinfo", lib, port, param,
                                                 name, ruleType, max, start, ids, dlbs, count);
}
