// Connections through the library: counts, statistics, the connection
// switches and connection attributes.
//
// Every call but the attribute calls takes the library handle (null: 2),
// the port the request is about (null: none) and the request parameter
// handed to the IO channel (null: the handle's default).  Arguments that fail
// their check give 3 before anything is sent; on any failure the outputs keep
// what they held.  A handle serves one thread at a time; from inside the
// printing hook every call that sends answers 7 (qrelfw/FWLib.h).
//
//   FWConnectionFilter_t  80 bytes, passed to the kernel unchanged
//   FWConnectionStat_t   246 bytes, one kernel connection record: 0 u64 id
//                        (big-endian); 86 u8 IP protocol; 87 u8 address family
//                        (2 IPv4, 10 or 28 IPv6); 88 u16 ethertype (big-endian);
//                        102..126 four u64 counters; 142 and 158 the source and
//                        destination address (IPv4 in the first 4 bytes);
//                        178 and 180 the source and destination port (big-endian)
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

struct pyx_port_t;

struct FWConnectionFilter_t {
  static constexpr size_t kSize = 80;
  uint8_t raw[kSize];
};

struct FWConnectionStat_t {
  static constexpr size_t kSize = 246;
  uint8_t raw[kSize];
};

static_assert(sizeof(FWConnectionFilter_t) == 80);
static_assert(sizeof(FWConnectionStat_t) == 246);

// The fourth argument is accepted and has no effect.
FWStatus_t FW_GetConnectionCount(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t ignored,
                                 uint32_t* count);
FWStatus_t FW_SetConnectionByFilter(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                    const FWConnectionFilter_t* filter, uint32_t* result);
FWStatus_t FW_SetConnectionByList(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t count,
                                  const FWConnection_t* conns, uint32_t* result);
FWStatus_t FW_SetAllConnection(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* result);
// *cleared: the number of connections the kernel cleared.
FWStatus_t FW_ClearAllConnection(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                 uint32_t* cleared);
// Up to max records from the kernel's position start (0: the first); *count
// receives the records returned, never more than max.
FWStatus_t FW_GetConnectionStat(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t max,
                                uint64_t start, FWConnectionStat_t* out, uint32_t* count);

// Connection attributes: a handle made by FW_CreateConnectionAttr, filled by
// the FW_AddAttr* calls, sent by FW_SetConnectionAttr as often as wanted and
// deleted by FW_ReleaseConnectionAttr (the caller's copy is not cleared); one
// thread at a time uses it.  A null attribute handle gives 3.  word goes
// ahead of the connection record in the request.
FWStatus_t FW_CreateConnectionAttr(FWLibHandle_t lib, pyx_port_t* port, uint32_t word,
                                   const FWConnection_t* conn, void** handle);
// op 0 to 7 (a negative op is passed on).
FWStatus_t FW_AddAttrUINT64(void* handle, uint32_t id, int op, uint64_t value);
FWStatus_t FW_AddAttrINT64(void* handle, uint32_t id, int op, int64_t value);
// length below 128: the text is the first length bytes of value, or fewer
// up to a NUL among them; nothing past them is read.
FWStatus_t FW_AddAttrSTR(void* handle, uint32_t id, const char* value, uint16_t length);
// The port given here is not used: the handle keeps the one it was made with.
FWStatus_t FW_SetConnectionAttr(FWLibHandle_t lib, pyx_port_t* port, void* param, void* handle,
                                uint32_t* result);
FWStatus_t FW_ReleaseConnectionAttr(void* handle);
