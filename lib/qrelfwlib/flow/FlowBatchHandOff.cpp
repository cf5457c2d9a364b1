/*
 * Keeps the installed callback in one process-wide atomic, so threads can set and read it without
 * a lock.
 */
#include "flow/FlowBatchHandOff.h"

#include <atomic>

namespace QrelFirewall {

namespace {
std::atomic<FlowBatchHandOff> gHandOff{nullptr};
}  // namespace

void setFlowBatchHandOff(FlowBatchHandOff handOff) {
  gHandOff.store(handOff);
}

FlowBatchHandOff flowBatchHandOff() {
  return gHandOff.load();
}

}  // namespace QrelFirewall
