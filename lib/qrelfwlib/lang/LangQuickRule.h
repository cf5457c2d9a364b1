// A quick path for the rule statements that make up nearly all of a large
// ruleset ("rule 7 at 7 in protocol udp from ip 10.0.0.1 to any port 53 accept;").
//
// Read through the grammar, each rule costs some thirty steps of the parser's
// tables and a dozen calls of the scanner.  Once the parser has reduced a
// rule of a ruleset's braces, what follows can only be another rule or the
// closing brace, so the reduction's action reads the next statements itself
// while they are rules of the common forms, and appends each to the list
// exactly as the grammar would have.
//
// Why the result is the grammar's own:
//  - The tokens are the scanner's: each is found by the scanner's quick scan
//    (LangQuickScan.h), and a word is the keyword LangKeywords.h gives it;
//    where one keyword is expected, its spelling is checked in place, which
//    is true of the same words.  The one token taken beyond the quick scan
//    is an IPv6 address of a form the scanner's automaton reads with its
//    IPv6 rule alone.  Only blanks lie between tokens; a line end, a
//    comment, any other token (an IPv4 range, an IPv6 prefix, a hex number)
//    or the end of what the scanner holds ends the quick path before the
//    statement.
//  - The forms taken are a subset of the rule production, read token by
//    token as its alternatives read them, and every part is built by the
//    same constructors and helpers as the grammar's actions, in the same
//    order; anything else ends the quick path.
//  - A statement is taken only whole: nothing is built into the parse's
//    state (its command list, its status, the log) until its ';' was read and
//    every part stood.  A check that would fail, a value that does not fit,
//    a construction that throws: the parts are dropped, and the grammar reads
//    the same statement from its first byte and reports what it finds.  Only
//    a failed allocation is not read again: it fails the parse.
//  - It runs only where the parser has no lookahead token, nothing traces
//    (a trace would name the grammar's steps), and no lexical error is held.
//
// The scanner's line count only moves over the blanks and line ends before
// a statement, as the scanner's own next token would have moved it.
#pragma once

#include <cstddef>

#include "lang/LangErrorSink.h"

namespace QrelFirewall {

class CQrelFWRuleList;

// Appends the rule statements that come next in the scanner's buffer to
// `list`, as long as each is one the quick path takes; the scanner goes on
// after the last one taken.  `sink` is the running parse's; nothing is
// reported through it.  Returns how many statements were taken.
size_t LangTakeQuickRules(const LangErrorSink& sink, CQrelFWRuleList* list);

// Turns the quick path on or off for the parses that start afterwards (on
// by default); with it off every statement is read by the grammar.
void LangSetQuickRules(bool on);
bool LangQuickRules();

// How many statements the quick path has taken in this process.
size_t LangQuickRulesTaken();

}  // namespace QrelFirewall
