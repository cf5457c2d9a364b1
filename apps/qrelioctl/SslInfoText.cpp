/*
 * Turns a flow's raw TLS attribute bytes into terminated text, falling back to a bounded copy of
 * the bytes when decoding fails.
 */
#include "SslInfoText.h"

#include <cstring>

#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

void GetSslInfoText(char* buffer, const char* raw) {
  if (!QrelFirewall::sslinfo2string(raw, kSslInfoRawSize, buffer, kSslInfoTextSize)) {
    // strnlen stops at the area's size because the raw bytes may have no terminator.
    size_t n = strnlen(raw, kSslInfoRawSize);
    if (n > kSslInfoTextSize - 2) n = kSslInfoTextSize - 2;
    std::memcpy(buffer, raw, n);
    buffer[n] = '\0';
  }
  buffer[kSslInfoTextSize - 1] = '\0';
}

}  // namespace Qrelioctl
