// IPFIX export of the firewall's flows: the configuration (a plain
// tarn::IpfixConfiguration file or message), its collectors, and the batches
// of kernel flow records that the flow tables hand over.  Every call returns
// an FWStatus_t; 3 for a missing argument, 6 for a failure outside the
// library's own.
//
// The calls may come from several threads; they run one at a time.  The
// printing function of IpfixController_PrintConfig runs under the
// controller's lock while the others wait: from inside it every call here
// answers 7 at once, before it changes anything, on that thread only; so do
// the store's, the container service's and the flow-table calls that
// qrelfw/FWLib.h lists.  Every call here answers 7 the same way from inside
// another callback that runs under a lock (the printing hook, a store's or
// the container service's print function).
//
// Printing and saving show the configuration held: the last one loaded or
// applied.  One that an apply refuses as invalid (4: enabled without a
// collector or with a timeout outside 1 to 60 minutes, a collector whose
// address does not parse or whose port is 0 or above 65535) is dropped
// again, and the one in force (the last applied, or none) is held.  One whose
// apply failed for a cause outside it (6: a collector's socket cannot be made,
// the host short of descriptors or buffers say, or the port script fails)
// stays held for the next apply; the collectors in force stay when a socket
// could not be made.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWStatus.h"

// Reads the file into the configuration without applying it: 12 when it
// cannot be read, 4 when it holds no configuration.
FWStatus_t IpfixController_LoadConfigFile(const char* path);
// Parses the bytes into the configuration and applies it; 3 for null data or
// a length of 0.
FWStatus_t IpfixController_LoadConfig(const void* data, uint32_t length);
// 3 for a null path; 5 when the file cannot be written, or while no
// configuration is held (none loaded yet): the file then stays as it was.
FWStatus_t IpfixController_SaveConfigFile(const char* path);
FWStatus_t IpfixController_ApplyConfig();
// count kernel flow records of 246 bytes each, back to back, of one vNIC;
// 3 for null records with a count, or a null vNIC text.
FWStatus_t IpfixController_AddRecords(const FWFlowRecord_t* records, uint32_t count,
                                      const char* vnicText);
FWStatus_t IpfixController_SendRecords();
// 3 for a null printer.
FWStatus_t IpfixController_PrintConfig(fw_pretty_printing_t printer, void* context);
