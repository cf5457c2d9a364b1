// The tables that map the type code a record carries to the class that reads
// it: each row has a `code`; the base class looks the code up and reads the
// record with the row it finds.
#pragma once

#include <cstddef>

namespace QrelFirewall {

// The row for `code`, or null when no class stands for it.
template <class Kind, std::size_t N, class Code>
const Kind* FindKind(const Kind (&table)[N], Code code) {
  for (const Kind& kind : table) {
    if (kind.code == code) return &kind;
  }
  return nullptr;
}

}  // namespace QrelFirewall
