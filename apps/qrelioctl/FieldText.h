// Text of a fixed-width name field from the kernel, which need not hold a
// NUL: never read past the field.
#pragma once

#include <cstring>
#include <string>

namespace Qrelioctl {

inline std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

}  // namespace Qrelioctl
