// A vNIC id as the library hands it out: the VM's uuid and the NIC's index
// (0 to 999 in text), 20 bytes.
#pragma once

#include <compare>
#include <cstdint>

namespace QrelFirewall {

struct FWVnicId_t {
  uint8_t uuid[16];
  int32_t index;

  auto operator<=>(const FWVnicId_t&) const = default;
  bool operator==(const FWVnicId_t&) const = default;
};
static_assert(sizeof(FWVnicId_t) == 20, "FWVnicId_t must stay 20 bytes");

}  // namespace QrelFirewall
