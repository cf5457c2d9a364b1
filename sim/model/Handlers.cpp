#include "Handlers.h"

namespace Sim {

void registerAllHandlers(SimHost& host) {
  registerFilterListHandlers(host);
  registerSysInfoHandlers(host);
  registerFilterCallHandlers(host);
}

}  // namespace Sim
