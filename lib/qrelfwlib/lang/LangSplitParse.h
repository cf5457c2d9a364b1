// A large script parsed on several threads at once.
//
// A script is a list of commands, each ended by ";", and the language keeps
// almost nothing from one command to the next.  A large regular file is cut
// where a line that begins a command follows a line that ends one, and each
// part is parsed on a thread of its own as a script by itself, into its own
// arena, with the lines it logs held back.  Each cut is only a guess; what
// makes the result sound is that it is taken only when every part stands:
//   - every part is accepted.  A cut inside a comment or a quoted text leaves
//     that token unended in the part before it, which is a lexical error, so
//     every token of an accepted part is the token the whole script has
//     there; and each part is a list of whole commands, so the whole
//     script's grammar reduces the same commands in the same order;
//   - no part leaves what a parse carries from command to command (the
//     default designator, LangCarriedState.h) other than it found it, and
//     none asks for the designator of a command before any of its own gave
//     one: the start of every part sees what the whole script's parse would.
// Then the parts' lists are joined in order (the last configuration clause
// wins, as it does in one parse) and their held lines written in order:
// the outcome and the log are those of one parse.  When any part does not
// stand, everything of the split is dropped unlogged and the caller parses
// the script as one, which reports what went wrong as always.
#pragma once

#include <cstddef>
#include <cstdio>

#include "support/QrelFWLogHold.h"

namespace QrelFirewall {

class CQrelFWCmdList;
class CQrelFWCmdConfig;

// True, with the list and the configuration out, when `stream` (a regular
// file, read from its position on; nothing of it buffered) was parsed in
// parts; it is then left at its end.  False, with nothing logged, nothing
// allocated and the stream where it was, when the caller must parse it as
// one: too small to be worth splitting, no clean cut, or a part that did
// not stand.
bool LangParseFileSplit(FILE* stream, const char* source, CQrelFWCmdList** cmdList,
                        CQrelFWCmdConfig** cmdConfig);

// How finely a script is split: parts of at least `minPartBytes` (1 MiB),
// at most `maxParts` of them (0, the default: one for each processor this
// process may use, up to 8); and how much log text a part may hold back
// (16 MiB) before the script is parsed whole instead.  Tests make small
// scripts split.
void LangSetSplitLimits(size_t minPartBytes, size_t maxParts,
                        size_t heldLogBytes = LogHold::kDefaultLimit);
size_t LangSplitMinPartBytes();
size_t LangSplitMaxParts();
size_t LangSplitHeldLogBytes();

}  // namespace QrelFirewall
