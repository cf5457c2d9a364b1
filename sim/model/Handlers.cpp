/*
 * Sets up a host to answer requests by calling the registration function of each handler family
 * declared in Handlers.h. A new family takes effect through this path only once its call is added
 * here.
 */
#include "Handlers.h"

namespace Sim {

void registerAllHandlers(SimHost& host) {
  registerFlowRecordHandlers(host);
  registerFilterListHandlers(host);
  registerSysInfoHandlers(host);
  registerFilterCallHandlers(host);
  registerAgentHandlers(host);
  registerServiceInstanceHandlers(host);
  registerServiceProfileHandlers(host);
  registerExportVersionHandlers(host);
  registerFilterTableHandlers(host);
  registerLibraryMessageHandlers(host);
  registerFlowConfigHandlers(host);
  registerSettingRequestHandlers(host);
  registerIpDiscoveryHandlers(host);
  registerVmSocketHandlers(host);
  // The calls from here on register opcodes carried inside library messages.
  registerRuleSetOpcodes(host);
  registerRuleQueryOpcodes(host);
  registerAddrSetOpcodes(host);
  registerConnectionOpcodes(host);
  registerSpoofGuardOpcodes(host);
  registerSettingOpcodes(host);
  registerAddrSetCfgOpcode(host);
}

}  // namespace Sim
