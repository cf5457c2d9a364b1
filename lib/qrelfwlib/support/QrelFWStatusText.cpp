/*
 * Turns a status code into text by using the code as an index into a constant table. Codes past
 * the table's end, and a code whose entry is null, get a numbered message formatted into one
 * static buffer instead, so a caller receives a non-null string either way.
 */
#include "support/QrelFWStatusText.h"

#include <cstdio>

namespace {

// The position is the code: "ok" is 0, "bad dscp markings" is 58. Inserting or dropping an entry
// shifts the text of each later code, so even the hole at 59 needs its place.
const char* const kStatusTexts[FW_STATUS_COUNT] = {
    "ok",
    "lib not initialized",
    "invalid lib handle",
    "invalid argument",
    "invalid input buffer",
    "unknown error",
    "internal error",
    "not supported",
    "out of memory",
    "input buffer too small",
    "cannot initialize io channel",
    "socket error",
    "cannot load file",
    "cannot rename file",
    "cannot delete file",
    "unknown io channel",
    "parsing error",
    "integer too large",
    "unsupported version",
    "ioctl failed",
    "slowpath ioctl failed",
    "switch port not found",
    "kernel unsupported",
    "bad transaction",
    "bad update",
    "bad message",
    "bad state",
    "no rule",
    "no ruleset",
    "no addrset",
    "no address",
    "name too long",
    "id too long",
    "invalid network address",
    "invalid addrset type",
    "invalid rule action",
    "invalid tcp/udp port",
    "too many tcp/udp ports",
    "invalid tcp flags",
    "invalid tcp options",
    "invalid rule direction",
    "invalid protocol spec",
    "missing jump target",
    "invalid rule",
    "invalid rule target",
    "invalid vnic uuid",
    "vnic uuid not found",
    "invalid vnic uuid set",
    "ipfix packet full",
    "missing NAT target",
    "unknown protocol name",
    "rule address mismatch",
    "invalid switch uuid",
    "component not found",
    "reached maximal components",
    "invalid address family",
    "invalid timeout",
    "cannot save file",
    "bad dscp markings",
    nullptr,  // 59 is no code
    // The socket channel's refusals have always read as unknown codes in
    // callers' messages.
    "unknown error code: 60",
    "unknown error code: 61",
    "unknown error code: 62",
};

// Shared by every caller, and overwritten by each unknown code.
char g_unknownText[64];

}  // namespace

const char* QrelFirewall::StatusText(FWStatus_t status) {
  // The range test must come first, since it guards the table read. Code 59 passes it but finds
  // null, and so ends as "unknown error code: 59".
  if (status < FW_STATUS_COUNT && kStatusTexts[status] != nullptr) return kStatusTexts[status];
  std::snprintf(g_unknownText, sizeof g_unknownText, "unknown error code: %u", status);
  return g_unknownText;
}
