// IPFIX export of the firewall's flows: the configuration (a plain
// tarn::IpfixConfiguration file or message), its collectors, and the batches
// of kernel flow records that the flow tables hand over.  Every call returns
// an FWStatus_t; 3 for a missing argument, 6 for a failure outside the
// library's own.
#pragma once

#include <cstdint>

#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWStatus.h"

// Reads the file into the configuration without applying it.
FWStatus_t IpfixController_LoadConfigFile(const char* path);
// Parses the bytes into the configuration and applies it.
FWStatus_t IpfixController_LoadConfig(const void* data, uint32_t length);
FWStatus_t IpfixController_SaveConfigFile(const char* path);
FWStatus_t IpfixController_ApplyConfig();
// count kernel flow records of 246 bytes each, back to back, of one vNIC.
FWStatus_t IpfixController_AddRecords(const FWFlowRecord_t* records, uint32_t count,
                                      const char* vnicText);
FWStatus_t IpfixController_SendRecords();
FWStatus_t IpfixController_PrintConfig(fw_pretty_printing_t printer, void* context);
