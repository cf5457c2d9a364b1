// The one routine through which every service-insertion device request goes.
#pragma once

#include <cstdint>

namespace QrelTarn {

// Fills the request header and issues the request; the request's result
// (0 on success).
int TarnIoctl(int fd, uint32_t request, void* record, uint32_t length);

}  // namespace QrelTarn
