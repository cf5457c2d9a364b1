// Registration of the simulated host's request handlers, one family per file.
#pragma once

namespace Sim {

// Declares the functions that attach request handlers to a simulated host. Each takes the host by
// reference, so the forward declaration is enough and this header doesn't pull in the host's
// definition. Callers normally need only registerAllHandlers, which runs the others one after
// another on the same host.
class SimHost;

void registerAllHandlers(SimHost& host);
// Binds request 22 of the Qrel device to the flow record handler.
void registerFlowRecordHandlers(SimHost& host);

void registerFilterListHandlers(SimHost& host);
void registerSysInfoHandlers(SimHost& host);
void registerFilterCallHandlers(SimHost& host);
void registerAgentHandlers(SimHost& host);
void registerServiceInstanceHandlers(SimHost& host);
void registerServiceProfileHandlers(SimHost& host);
void registerExportVersionHandlers(SimHost& host);
void registerFilterTableHandlers(SimHost& host);
void registerLibraryMessageHandlers(SimHost& host);
void registerFlowConfigHandlers(SimHost& host);
void registerSettingRequestHandlers(SimHost& host);
void registerIpDiscoveryHandlers(SimHost& host);
void registerVmSocketHandlers(SimHost& host);

// Opcodes of the library messages (request 15).
void registerRuleSetOpcodes(SimHost& host);
void registerRuleQueryOpcodes(SimHost& host);
void registerAddrSetOpcodes(SimHost& host);
void registerConnectionOpcodes(SimHost& host);
void registerSpoofGuardOpcodes(SimHost& host);
void registerSettingOpcodes(SimHost& host);
void registerAddrSetCfgOpcode(SimHost& host);

}  // namespace Sim
