// Text made safe for a manual page (man macros, groff).
#pragma once

#include <string>
#include <string_view>

namespace Qrelioctl {

// One line of running text: backslashes, dashes and quotes escaped, and a
// leading dot or quote kept from reading as a request.
std::string roffText(std::string_view text);

// Lines to show as they are (inside .nf/.fi): every line escaped as above;
// a last line without its line break gets one.
std::string roffLiteral(std::string_view text);

}  // namespace Qrelioctl
