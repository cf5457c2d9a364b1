#include "Handlers.h"

namespace Sim {

void registerAllHandlers(SimHost& host) {
  registerFilterListHandlers(host);
}

}  // namespace Sim
