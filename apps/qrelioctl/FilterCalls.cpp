/*
 * Makes the two hypervisor calls that change a per-vNIC filter. Both functions name the filter by
 * the same three 32-bit values, in the order world, vNIC, filter, and both go through hvCall,
 * which returns the call's status. Only the create or destroy call also passes a buffer.
 */
#include "FilterCalls.h"

#include <cerrno>
#include <cstddef>

#include "platform/Platform.h"

namespace Qrelioctl {

namespace {

constexpr uint32_t kCallCreateOrDestroy = 0x43e;
constexpr uint32_t kCallActivateOrDeactivate = 0x43d;

uint32_t hvCall(uint32_t call, Platform::HvArg* args, size_t n) {
  Platform::HvResult r = Platform::hypervisorCall(call, args, n);
  // Written only on an error: after a successful call errno keeps its older value, so the returned
  // status has to be looked at first.
  if (r.error != 0) errno = r.error;
  return r.status;
}

}  // namespace

// The configuration travels as the buffer its 8-byte call block describes.
uint32_t CreateOrDestroyFilter(const FilterTarget& t, const uint8_t* config, uint32_t length) {
  Platform::HvArg args[] = {Platform::HvArg::val(static_cast<uint32_t>(t.worldId)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.vnicIndex)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.filterIndex)),
                            Platform::HvArg::in(config, length)};
  return hvCall(kCallCreateOrDestroy, args, 4);
}

uint32_t ActivateOrDeactivateFilter(const FilterTarget& t) {
  Platform::HvArg args[] = {Platform::HvArg::val(static_cast<uint32_t>(t.worldId)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.vnicIndex)),
                            Platform::HvArg::val(static_cast<uint32_t>(t.filterIndex))};
  return hvCall(kCallActivateOrDeactivate, args, 3);
}

}  // namespace Qrelioctl
