// The scanner's buffer as a reader ahead of the scanner sees it: these two
// functions of the scanner's file (QrelFWScanner.l) are the only way in, so
// how flex keeps its buffer stays there.
#pragma once

namespace QrelFirewall {

// The scanner's unread text, from the first byte that is no blank or line
// end (the line count moved over the line ends) up to the end of what its
// buffer holds.  An empty window when the scanner has no buffer yet.
struct LangScanWindow {
  const char* at = nullptr;
  const char* limit = nullptr;
};
LangScanWindow LangScannerWindow(void* scanner);

// The scanner goes on at `at`, a byte of the last window.
void LangScannerResume(void* scanner, const char* at);

}  // namespace QrelFirewall
