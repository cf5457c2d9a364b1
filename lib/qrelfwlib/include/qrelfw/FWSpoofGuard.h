// A port's spoofguard entry through the library: the MAC address and the IP
// addresses (or one address-set reference) a vNIC may use, and its counters.
// Leading arguments, checks, threads and the printing hook as in
// qrelfw/FWConnections.h.
//
//   FWSpoofGuardStat_t 56 bytes, seven u64: 0 layer-3 drops; 8 layer-2 drops;
//                      16 invalid ARP; 24 unknown ARP; 32 bad-MAC ARP;
//                      40 bad-IP ARP; 48 good ARP
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

struct pyx_port_t;

// Addresses one spoofguard entry holds at most.
inline constexpr uint32_t kFWSpoofGuardMaxAddresses = 256;

struct FWSpoofGuardStat_t {
  static constexpr size_t kSize = 56;
  uint8_t raw[kSize];
};

static_assert(sizeof(FWSpoofGuardStat_t) == 56);

// A first record of type 11 (address set) is sent alone and count is not
// used; otherwise the count records, at most 256 (else 7, before any record
// but the first is read), each IPv4 or IPv6 (else 3).  ips must not be null
// even for count 0.
FWStatus_t FW_CreateSpoofGuard(FWLibHandle_t lib, pyx_port_t* port, void* param,
                               const FWAddress_t* ips, uint32_t count, fw_ether_t mac);
FWStatus_t FW_DeleteSpoofGuard(FWLibHandle_t lib, pyx_port_t* port, void* param, fw_ether_t mac);
// *count is the room of addrs on the way in and the number of addresses the
// entry holds on the way out.  More than the room (or than 256) gives 9 and
// copies no address; *enabled and *mac are filled either way.
FWStatus_t FW_CheckSpoofGuard(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* enabled,
                              FWAddress_t* addrs, uint32_t* count, fw_ether_t* mac);
FWStatus_t FW_GetSpoofGuardStat(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                FWSpoofGuardStat_t* stat);
