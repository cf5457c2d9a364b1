// The transport specification of the service-instance commands: tokens
// separated by '=' (empty tokens skipped), the first the protocol number:
//   3=addrstr=gtmac=flipdir                         MACRED
//   4=addrstr=key=flags=encapProto=gtmac=flipdir    GRE
//   1, 2, 11                                        HOKE, GUXNET3, none
#pragma once

#include <cstdint>

namespace Qrelioctl {

// Writes the transport into a 293-byte instance record.  Every transport
// byte is cleared first, so a repeated specification leaves nothing of an
// earlier one.  A token after those the protocol reads is refused.  0 on
// success; 1 after an "ERROR: " line.
int ParseTransportSpec(const char* spec, uint8_t* record);

}  // namespace Qrelioctl
