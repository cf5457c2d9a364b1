// The commands that carry rules, address sets and connections to the kernel.
// Each takes over what it is given at once, checks its names, and builds its
// command guarded; on failure nothing is left behind.
#pragma once

#include "kernel/QrelFWCmd.h"
#include "lang/LangErrorSink.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWConnectionList.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleList.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

// `target` may be null (no jump target), `rules` null (an empty ruleset).
CQrelFWCmd* LangCreateRuleSet(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                              const char* target, CQrelFWRuleList* rules);
CQrelFWCmd* LangCreateRuleSetWithRule(const LangErrorSink& sink, const pyx_port_t* port,
                                      const char* name, CQrelFWRule* rule);

// `list` null: an empty IP set.
CQrelFWCmd* LangCreateAddrSet(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                              FWAddrSetType_t type, CQrelFWAddressList* list);

CQrelFWCmd* LangSetConnections(const LangErrorSink& sink, const pyx_port_t* port,
                               CQrelFWConnectionList* list);
CQrelFWCmd* LangSetConnection(const LangErrorSink& sink, const pyx_port_t* port,
                              FWConnection_t* record);

// `addresses` a list or an address-set reference, `mac` a CQrelFWAddressEther;
// both are freed when the command refuses them (a list above 256 members).
CQrelFWCmd* LangCreateSpoofGuard(const LangErrorSink& sink, const pyx_port_t* port,
                                 CQrelFWAddress* addresses, CQrelFWAddress* mac);
// `mac` may be null: the port's entry whatever its MAC.
CQrelFWCmd* LangDeleteSpoofGuard(const LangErrorSink& sink, const pyx_port_t* port,
                                 CQrelFWAddress* mac);

}  // namespace QrelFirewall
