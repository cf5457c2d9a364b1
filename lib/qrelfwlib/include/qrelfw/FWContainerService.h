// The process-wide container service: named IP, MAC and vNIC-tag containers
// that service-profile rulesets refer to.  An IP and a MAC container never
// share an id, since both would be the one kernel address set of that name;
// a tag, which only selects vNICs, may share its id with either.
// Applying a container set reports the names it created, replaced or deleted
// in a set the caller frees with ContainerService_FreeNameSet.  A set that is
// refused (16 for a container action other than REPLACE or DELETE, or an IP
// container's id given to a MAC container or the reverse) changes nothing
// and hands out no set; a set applied whose auto-save failed answers the
// save's status (5) and still hands out its names.  A missing argument
// answers 3; a library failure its status; running out of memory 8 and any
// other failure 5.
//
// The calls may come from several threads; the tables are changed one call
// at a time.  The print function runs under the service's lock, as do the
// generic channel's operations when the service sends through one (from
// RuleService_Apply say): from inside them the calls that take that lock
// (applying, loading, printing, and the RuleService_* calls that reach the
// containers) answer 7 at once, before they change anything, on that thread
// only; so do the QrelTarn_* calls, the flow-table and the IPFIX calls that
// qrelfw/FWLib.h lists.  The calls that take the service's lock answer 7 the
// same way from inside another callback that runs under a lock (the
// printing hook, a store's or the IPFIX controller's print function).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWStatus.h"

namespace tarn {
class ContainerSet;
}

typedef std::set<std::string> ContainerNameSet_t;

FWStatus_t ContainerService_ApplyContainerSet(const tarn::ContainerSet* set,
                                              ContainerNameSet_t** changed);
FWStatus_t ContainerService_ApplyContainerSetData(const void* data, uint32_t length,
                                                  ContainerNameSet_t** changed);
// Loading never auto-saves.  A file giving one id an IP and a MAC container,
// as an earlier build could save, keeps the first of them with a warning; a
// container of another action than REPLACE or DELETE is skipped with one.
FWStatus_t ContainerService_LoadContainerSetFile(const char* path, ContainerNameSet_t** changed);
// Where every later successful apply saves the IP and MAC containers.
FWStatus_t ContainerService_SetConfigPath(const char* path);
FWStatus_t ContainerService_Print(fw_pretty_printing_t fn, void* ctx);
FWStatus_t ContainerService_FreeNameSet(ContainerNameSet_t* changed);

FWStatus_t FW_PrintContainerService(fw_pretty_printing_t fn, void* ctx);
