// Callbacks and the library's locks.
//
// The library runs a caller's function while it holds one of four locks:
//
//   - the service-insertion store's port lock: QrelTarn_PrintConfig's print
//     function and QrelTarn_ApplyConfig's filter callback (a profile's
//     rulesets are printed under the rulesets' lock too, always inside the
//     port lock);
//   - the container service's lock: the print function of
//     ContainerService_Print and FW_PrintContainerService, and a generic
//     channel's request while the service deploys a container through it;
//   - the IPFIX controller's lock: IpfixController_PrintConfig's printer;
//   - the printers' lock: the printing hook of FW_SetLibPrettyPrinting.
//
// Among themselves the library's locks nest in one order only:
//
//   store port lock -> profile rulesets lock -> container service lock
//                                                    -> printers' lock
//   filter table lock -> flow table lock -> IPFIX instance lock -> IPFIX lock
//
// The store deploys through the container service and reads kernel lists
// with commands whose replies are printed; the flow tables hand their
// batches to the IPFIX controller.  The two chains share no lock.  Below
// both come the locks that guard a value and call nothing while held: the
// singletons' instance locks while one is made, the container service's
// settings, a message buffer's sequence, the log components, the feature
// switches, the name maps and caches.
//
// A callback that calls a locked interface breaks the order: a container
// service print function that calls QrelTarn_PrintConfig waits for the port
// lock while another thread, loading a container set into the store, holds
// the port lock and waits for the container service.  So on a thread that
// runs a callback under one of the four locks, every call that takes the
// store's, the container service's, the flow tables' or the IPFIX
// controller's locks is refused with 7 at its very start, before anything
// changes; other threads wait as for any lock.  A thread inside a callback
// then waits for no lock but the printers' lock, and whoever holds that one
// prints and waits for nothing: no cycle can form.  So the calls that send
// through a library handle stay open to callbacks; only the printing hook,
// which runs under the lock their printers take, cannot make them (nor
// close a handle with FW_Exit).
//
// Whether a thread runs a callback is whether it holds one of the four
// locks: the library runs no caller's code under them but its callbacks,
// and never calls its own entry points while it holds them.
#pragma once

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// True when the calling thread holds one of the four locks above, that is,
// when it runs a caller's callback under it.
bool RunsCallbackUnderLibraryLock();

// For an entry point that takes one of the interfaces' locks: 0 when it may
// go on; otherwise 7, with "[ERROR] <call>: called back from a callback of
// its own interface" when `ownLockHeld` (the thread holds the lock the call
// would take itself), else "[ERROR] <call>: called from a callback that
// runs under another interface's lock".
FWStatus_t RefuseCallFromCallback(const char* call, bool ownLockHeld);

}  // namespace QrelFirewall
