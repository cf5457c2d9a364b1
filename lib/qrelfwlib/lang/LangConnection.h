// Connections written in the text, as the 40-byte records the kernel reads:
// addresses in their first four bytes, ports in network order.
#pragma once

#include <cstdint>

#include "lang/LangErrorSink.h"
#include "lang/LangValues.h"
#include "model/QrelFWAddress.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

// "a.b.c.d:port": 33 for an address that does not read, 36 for a bad port.
LangIPPort LangIPv4Port(const LangErrorSink& sink, const char* text);

// "any:port": the all-ones address; 36 for a bad port.
LangIPPort LangAnyPort(const LangErrorSink& sink, const char* text);

// "from A port N to B port M": takes both addresses over.  "any" stands for
// the all-ones address; an IPv6 side is refused (55).
FWConnection_t* LangConnectionFromAddresses(const LangErrorSink& sink, CQrelFWAddress* src,
                                            int64_t srcPort, CQrelFWAddress* dst, int64_t dstPort);

FWConnection_t* LangConnectionFromPairs(const LangIPPort& src, const LangIPPort& dst);

}  // namespace QrelFirewall
