/*
 * Builds the kernel commands that carry a payload of rules, addresses or connections, for use by
 * grammar actions. The functions wrap their raw pointers in unique_ptrs before anything can throw,
 * then check names, then construct the command through build(), which reports a failure to the
 * sink. The single-item forms for a rule or a connection put the item in a one-element list and
 * pass that to the list form. A payload is released to its command only after the constructor has
 * succeeded.
 */
#include "lang/LangCarrierCommands.h"

#include <memory>

#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "kernel/QrelFWCmdCreateSpoofGuard.h"
#include "kernel/QrelFWCmdDeleteSpoofGuard.h"
#include "kernel/QrelFWCmdSetConnectionByList.h"
#include "lang/LangNames.h"

namespace QrelFirewall {

namespace {

// Carries the new command out of guarded(), which returns nothing itself. On failure guarded()
// throws, so the return is reached only with a finished command.
template <typename Command>
CQrelFWCmd* build(const LangErrorSink& sink, Command&& make) {
  CQrelFWCmd* command = nullptr;
  sink.guarded([&] { command = make(); });
  return command;
}

}  // namespace

CQrelFWCmd* LangCreateRuleSet(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                              const char* target, CQrelFWRuleList* rules) {
  std::unique_ptr<CQrelFWRuleList> owned(rules);
  // A name that is refused ends the function by exception; `owned` already holds the rules by
  // then, so they are freed.
  FWRuleSetID_t id = LangRuleSetName(sink, name);
  FWRuleSetID_t jump = target ? LangRuleSetName(sink, target) : FWRuleSetID_t{};
  return build(sink, [&]() -> CQrelFWCmd* {
    if (!owned) return new CQrelFWCmdCreateRuleSet(port, id, jump);
    auto* command = new CQrelFWCmdCreateRuleSet(port, id, jump, owned.get());
    // Must follow the constructor. Released earlier, the rules would leak if the constructor
    // threw; kept any longer, they would be freed twice.
    owned.release();
    return command;
  });
}

CQrelFWCmd* LangCreateRuleSetWithRule(const LangErrorSink& sink, const pyx_port_t* port,
                                      const char* name, CQrelFWRule* rule) {
  std::unique_ptr<CQrelFWRule> owned(rule);
  // The result is dropped: this call only makes a bad name fail before a list is built.
  // LangCreateRuleSet converts the name again for the command.
  LangRuleSetName(sink, name);
  std::unique_ptr<CQrelFWRuleList> rules;
  sink.guarded([&] { rules = std::make_unique<CQrelFWRuleList>(); });
  rules->addRule(owned.get());
  owned.release();
  return LangCreateRuleSet(sink, port, name, nullptr, rules.release());
}

CQrelFWCmd* LangCreateAddrSet(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                              FWAddrSetType_t type, CQrelFWAddressList* list) {
  std::unique_ptr<CQrelFWAddressList> owned(list);
  FWAddrSetID_t id = LangAddrSetName(sink, name);
  return build(sink, [&]() -> CQrelFWCmd* {
    // Without a list the constructor that takes none is used, since there is no payload to hand
    // over.
    if (!owned) return new CQrelFWCmdCreateAddrSet(port, id, type);
    auto* command = new CQrelFWCmdCreateAddrSet(port, id, type, owned.get());
    owned.release();
    return command;
  });
}

CQrelFWCmd* LangSetConnections(const LangErrorSink& sink, const pyx_port_t* port,
                               CQrelFWConnectionList* list) {
  std::unique_ptr<CQrelFWConnectionList> owned(list);
  return build(sink, [&]() -> CQrelFWCmd* {
    auto* command = new CQrelFWCmdSetConnectionByList(port, owned.get());
    owned.release();
    return command;
  });
}

CQrelFWCmd* LangSetConnection(const LangErrorSink& sink, const pyx_port_t* port,
                              FWConnection_t* record) {
  std::unique_ptr<FWConnection_t> owned(record);
  std::unique_ptr<CQrelFWConnectionList> list;
  sink.guarded([&] { list = std::make_unique<CQrelFWConnectionList>(); });
  // The list takes the record over even when it throws.
  list->add(owned.release());
  // The release is evaluated before the call, but nothing can throw until LangSetConnections has
  // wrapped the pointer again.
  return LangSetConnections(sink, port, list.release());
}

CQrelFWCmd* LangCreateSpoofGuard(const LangErrorSink& sink, const pyx_port_t* port,
                                 CQrelFWAddress* addresses, CQrelFWAddress* mac) {
  std::unique_ptr<CQrelFWAddress> ownedAddresses(addresses);
  // The cast is unchecked, so the grammar must pass an Ethernet address here; a null stays null
  // through it.
  std::unique_ptr<CQrelFWAddressEther> ownedMac(static_cast<CQrelFWAddressEther*>(mac));
  return build(sink, [&]() -> CQrelFWCmd* {
    auto* command = new CQrelFWCmdCreateSpoofGuard(port, ownedAddresses.get(), ownedMac.get());
    // Both payloads are released together after the constructor, so a refusal frees the addresses
    // and the MAC alike.
    ownedAddresses.release();
    ownedMac.release();
    return command;
  });
}

CQrelFWCmd* LangDeleteSpoofGuard(const LangErrorSink& sink, const pyx_port_t* port,
                                 CQrelFWAddress* mac) {
  std::unique_ptr<CQrelFWAddressEther> owned(static_cast<CQrelFWAddressEther*>(mac));
  return build(sink, [&]() -> CQrelFWCmd* {
    auto* command = new CQrelFWCmdDeleteSpoofGuard(port, owned.get());
    owned.release();
    return command;
  });
}

}  // namespace QrelFirewall
