// Registration of the simulated host's request handlers, one family per file.
#pragma once

namespace Sim {

class SimHost;

void registerAllHandlers(SimHost& host);

void registerFilterListHandlers(SimHost& host);
void registerLibraryMessageHandlers(SimHost& host);

}  // namespace Sim
