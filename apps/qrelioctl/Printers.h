// Printers of the records that several commands show.  Each takes the raw
// record bytes (at least the record's size) and writes to standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qrelioctl {

void PrintFilter(const uint8_t* record, bool withStats);
// The 293-byte instance and 292-byte profile records of qrelfw/FWServiceRecords.h.
void PrintServiceInstance(const uint8_t* record);
void PrintServiceProfile(const uint8_t* record);
// The discovered-IP statistics block (kIpDiscoveryBlockSize bytes).
void PrintIpDiscoveryStats(const uint8_t* block);

// TCP state names for the flow printer; at most 15 characters.
void GetTcpStateName(int state, char* buffer /* 16 bytes */);
// The system's service name for a port (network order) and protocol name,
// "Unknown" when there is none; at most 31 characters.
void GetServiceName(const char* protocol, uint16_t portNetOrder, char* buffer /* 32 bytes */);

}  // namespace Qrelioctl
