/*
 * Wraps the inline scan in an ordinary function for other callers.
 */
#include "lang/LangQuickScan.h"

namespace QrelFirewall {

LangQuickToken LangQuickScan(const char* at, const char* limit) {
  return LangQuickScanInline(at, limit);
}

}  // namespace QrelFirewall
