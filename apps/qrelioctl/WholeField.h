// Whether an option's address was read whole.  The shared address parsers
// read one word and ignore what follows it; these checks let a command
// refuse text after a value instead of dropping it.  Blanks around a value
// are not text.  A MAC, a vNIC id or a VM uuid is read whole by the
// library's own string2macmaskwhole, string2macwhole and
// string2vnicorvmwhole.
#pragma once

#include <string>

namespace Qrelioctl {

bool IsBlank(char c);

// At most one word, blanks around it aside (an address parser reads one word).
bool OneWord(const std::string& text);

}  // namespace Qrelioctl
