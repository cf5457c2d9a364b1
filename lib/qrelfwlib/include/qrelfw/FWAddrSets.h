// Address sets through the library: one FW_* call per kernel command.
//
// Every call takes the library handle (null: 2), the port the request is
// about (null: none, host-wide) and the request parameter handed to the IO
// channel (null: the handle's default).  max is the room of the caller's
// array and the count sent to the kernel; *count receives the entries
// returned, never more than max.  Arguments that fail their check give 3
// before anything is sent; on any failure the outputs keep what they held.
// A handle serves one thread at a time; from inside the printing hook every
// call answers 7 before anything is sent (qrelfw/FWLib.h).
#pragma once

#include <cstdint>

#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

struct pyx_port_t;

// type 1 IP or 2 MAC; an IPv6 member marks the request (bit 3 of its flags).
// A count of more records than one request can carry gives 17 before any
// record is read.
FWStatus_t FW_CreateAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                            FWAddrSetType_t type, uint32_t count, const FWAddress_t* addrs);
FWStatus_t FW_GetAddrSetCount(FWLibHandle_t lib, pyx_port_t* port, void* param,
                              FWAddrSetType_t type, uint32_t* count);
// names: max 36-byte names.
FWStatus_t FW_GetAddrSetList(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetType_t type,
                             uint32_t max, uint32_t start, void* names, uint32_t* count);
FWStatus_t FW_DestroyAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                             uint32_t* result);
FWStatus_t FW_DestroyAllAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* result);
FWStatus_t FW_ClearAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                           uint32_t* result);
FWStatus_t FW_GetAddrSetSize(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetID_t id,
                             uint32_t* size);
FWStatus_t FW_GetAddressOfAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                  FWAddrSetID_t id, uint32_t max, uint32_t start,
                                  FWAddress_t* addrs, uint32_t* count);
FWStatus_t FW_GetAddrValidOfAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                    FWAddrSetID_t id, uint32_t max, uint32_t start,
                                    FWAddrValid_t* out, uint32_t* count);
// clear = 1 asks the kernel to zero the statistics it returns.
FWStatus_t FW_GetAddressStatOfAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                      FWAddrSetID_t id, uint32_t max, uint32_t clear,
                                      uint32_t start, FWAddressStat_t* out, uint32_t* count);
FWStatus_t FW_GetAddrSetStatList(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                 FWAddrSetType_t type, uint32_t max, uint32_t clear,
                                 FWAddrSetStat_t* out, uint32_t* count);
// *on = 1 when the host-wide shared address sets are on, else 0.
FWStatus_t FW_GetSharedAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* on);
