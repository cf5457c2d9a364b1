// Whether an option's address or MAC was read whole.  The shared parsers
// read the longest form they know from the start of a text and ignore what
// follows it; these checks find where such a parser stopped, so that a
// command refuses text after a value instead of dropping it.  Blanks after
// a value are not text.  A vNIC id or VM uuid is checked by the library's
// own string2vnicorvmwhole.
#pragma once

#include <string>

namespace Qrelioctl {

bool IsBlank(char c);

// At most one word, blanks around it aside (an address parser reads one word).
bool OneWord(const std::string& text);

// Only blanks from `at` on; false when a scan never got there (`at` < 0).
bool OnlyBlanksFrom(const std::string& text, int at);

// Whether the text a scan read up to `end` holds no sign.  The number
// readers behind %x and %d take one, but no group or index has one: a '+',
// or a '-' beyond the `separatorDashes` of the form read, was a sign.
bool NoSignRead(const std::string& text, int end, int separatorDashes);

// A MAC with an optional mask as string2macmask reads it: every group is
// read, each group's value fits its byte without a sign, and only blanks
// follow.
bool MacMaskReadWhole(const std::string& text);

}  // namespace Qrelioctl
