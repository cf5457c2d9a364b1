// The readable form of a flow's TLS attribute text.
#pragma once

namespace Qrelioctl {

inline constexpr unsigned kSslInfoRawSize = 24;
inline constexpr unsigned kSslInfoTextSize = 128;

// `raw` is the flow's 24-byte attribute area, not always terminated; the
// decoded text, or the raw one when it does not decode, goes to `buffer`
// (kSslInfoTextSize bytes), always terminated.
void GetSslInfoText(char* buffer, const char* raw);

}  // namespace Qrelioctl
