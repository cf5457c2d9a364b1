#include "Handlers.h"

namespace Sim {

void registerAllHandlers(SimHost& host) {
  registerFilterListHandlers(host);
  registerSysInfoHandlers(host);
  registerFilterCallHandlers(host);
  registerAgentHandlers(host);
  registerServiceInstanceHandlers(host);
  registerServiceProfileHandlers(host);
  registerExportVersionHandlers(host);
  registerFilterTableHandlers(host);
  registerLibraryMessageHandlers(host);
  registerRuleSetOpcodes(host);
  registerRuleQueryOpcodes(host);
  registerAddrSetOpcodes(host);
}

}  // namespace Sim
