// GCC 12 at -O3 reports an overlap that cannot happen inside std::string's
// operator+ with a literal on the left (-Wrestrict, GCC bug 105651).  Files
// that build text that way include this after their other headers; it
// silences that one warning for the rest of the file, on GCC 12 only.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
