#include "Handlers.h"

namespace Sim {

void registerAllHandlers(SimHost& host) {
  registerFilterListHandlers(host);
  registerLibraryMessageHandlers(host);
}

}  // namespace Sim
