// Address ranges split into aligned networks, and address-class tests on
// address records.
#pragma once

#include <netinet/in.h>

#include "qrelfw/FWAddress.h"

namespace QrelFirewall {

typedef bool (*ipv4range2cidr_callback)(void* context, in_addr network, unsigned prefix);
typedef bool (*ipv6range2cidr_callback)(void* context, in6_addr network, unsigned prefix);
// Calls back once per aligned block, ascending; false when a callback did.
bool ipv4range2cidr(in_addr start, in_addr end, void* context, ipv4range2cidr_callback callback);
// The ends must share their upper 64 bits, else false without a callback.
bool ipv6range2cidr(in6_addr start, in6_addr end, void* context, ipv6range2cidr_callback callback);
// Standard callbacks: the context is an FWAddressSet_t receiving one record per block.
bool ipv4cidr_callback(void* context, in_addr network, unsigned prefix);
bool ipv6cidr_callback(void* context, in6_addr network, unsigned prefix);

bool IsBroadcastAddress(const FWAddress_t* address);
bool IsMulticastAddress(const FWAddress_t* address);
bool IsLinkLocalAddress(const FWAddress_t* address);

}  // namespace QrelFirewall
