// Address ranges in lists and rules: a range becomes the aligned CIDR blocks
// that cover it exactly, as list members or as an address set of its own.
#pragma once

#include <netinet/in.h>

#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWAddressList.h"

namespace QrelFirewall {

// Adds `addr` to `list`; an IP range is replaced by its blocks and destroyed.
// False (the caller keeps `addr`) when the range cannot be split or anything
// throws.
bool addAddressToList(CQrelFWAddressList* list, CQrelFWAddress* addr);

// Block callbacks of the range splitters; `list` is a CQrelFWAddressList.
bool addIPv4CidrToList(void* list, in_addr network, unsigned prefix);
bool addIPv6CidrToList(void* list, in6_addr network, unsigned prefix);

// An address-set command named `name` holding the blocks of the range
// `addr`, with the range's negation in *negate; null when `addr` is no range
// or the range cannot be split.  `addr` stays the caller's.
CQrelFWCmdCreateAddrSet* rangeToAddrSetCmd(const pyx_port_t* port, const char* name,
                                           CQrelFWAddress* addr, uint8_t* negate);

}  // namespace QrelFirewall
