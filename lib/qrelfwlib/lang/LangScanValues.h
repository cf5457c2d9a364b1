// What the scanner makes of the texts of its value tokens, and how it records
// a lexical error.  Each converter answers the token code to return, or 0
// after recording the error in the caller's FWParseError_t.
#pragma once

#include <cstdint>

#include "lang/LangValues.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// A fatal scanner error (out of memory, a failed read, an internal error);
// the scanner's entry records it and ends the input.
struct LangScanFatal {
  FWStatus_t status;
  const char* text;
};
[[noreturn]] void LangScannerFatal(const char* text);

// Records `code` and the message formatted with the token text; returns 0.
int LangLexError(void* extra, FWStatus_t code, const char* format, const char* text);

bool LangScanEther(const char* text, fw_ether_t* ether);
bool LangScanEtherPair(const char* text, char separator, LangEtherPair* pair);
bool LangScanVnicPort(const char* text, LangVnicPort* vnic);

// Rows of the address ranges: 0 and the error recorded on failure.
int LangScanIPv4ShortRange(void* extra, const char* text, LangIPv4Range* range, int token);
int LangScanIPv4Range(void* extra, const char* text, LangIPv4Range* range, int token);
int LangScanIPv6Range(void* extra, const char* text, LangIPv6Range* range, int token);

// Number tokens; `ordered` false lets a range stand with low >= high.
int LangScanNumberRange(void* extra, const char* text, bool ordered, LangNumberRange* range,
                        int token);
int LangScanDecimal(void* extra, const char* text, int base, int64_t* value, int token);

}  // namespace QrelFirewall
