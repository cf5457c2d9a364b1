// Printers of address sets read through the library, to standard output.
#pragma once

#include <cstdint>

#include "FilterLookup.h"
#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

namespace Qrelioctl {

// One 124-byte statistics record; 1 for a null record, else 0.
int PrintAddrSetStat(const FWAddrSetStat_t* record);

// The members of one address set as "<prefix><id> {", a line per member and
// "}".  With statistics each member shows its counters (under the two header
// lines when `header`), and `statsOption` goes to the kernel with the request
// (1 clears what it returns).  0, or 1 after an "ERROR: " line.
int PrintAddrSet(FWLibHandle_t lib, pyx_port_t* port, const FWAddrSetID_t& id, const char* prefix,
                 bool withStats, bool header, uint32_t statsOption);

}  // namespace Qrelioctl
