// Entry of the rule command language.
//
// `yyparse` (declared in the generated QrelFWParser.hpp) parses the text of a
// scanner made by the caller (yylex_init, yyset_extra with a zeroed
// FWParseError_t, then yy_scan_string/yy_scan_bytes or yyset_in):
//   0  accepted: *cmd_list holds the commands (the caller's now), *cmd_config
//      the channel configuration or null;
//   1  refused: *status holds the code, one "[ERROR] [source:line] msg" line
//      was logged, both out-pointers are null and nothing is left allocated;
//   2  the parse stack or a message buffer could not grow ("memory exhausted").
// A few failures come out as the exception that caused them (a duplicate
// protocol spec, a port set past 15 slots, an address family that contradicts
// the rule, ...): the stack is cleaned and the out-pointers cleared first.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "QrelFWParser.hpp"
#include "lang/FWParseError.h"

namespace QrelFirewall {

// The whole sequence for text in memory: a scanner over `size` bytes (line 1),
// the parse, the scanner's end.  `record` receives the lexical error.
int LangParseBytes(const char* text, size_t size, const char* source, FWStatus_t* status,
                   CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, FWParseError_t* record);

// The same for text that ends at its first NUL.
int LangParseText(const char* text, const char* source, FWStatus_t* status,
                  CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, FWParseError_t* record);

// The same for an open stream, read as the parse goes (line 1 first); a
// failed read ends the parse with status 12 and its errno in *readError.
// A large regular file is parsed in parts on several threads when it splits
// cleanly (LangSplitParse.h), with the same outcome.
int LangParseStream(FILE* stream, const char* source, FWStatus_t* status, CQrelFWCmdList** cmdList,
                    CQrelFWCmdConfig** cmdConfig, FWParseError_t* record, int* readError);

// One part of a split script: the bytes [begin, end) of `fd` (-1: to its
// end) parsed as a script of their own, without publishing the default port.
// True, with the list and configuration out, only when the part stands as it
// would inside the whole script: accepted, read whole, and leaning on
// nothing a command before it could have set.  False leaves nothing
// allocated; the part's log lines are the caller's to keep or drop.
bool LangParsePart(int fd, off_t begin, off_t end, const char* source,
                   const std::atomic<bool>* stop, CQrelFWCmdList** cmdList,
                   CQrelFWCmdConfig** cmdConfig);

}  // namespace QrelFirewall
