// Rule records as the kernel might send them, malformed in any way, rendered
// to text: every record renders or is refused, nothing is read or written
// outside the record and the buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qrelfw/FWRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t bufSize = data[0] * 8u + 1u;
  data += 1;
  size -= 1;
  const size_t count = size / sizeof(FWRule_t);
  if (count == 0) return 0;
  std::vector<FWRule_t> rules(count);
  std::memcpy(rules.data(), data, count * sizeof(FWRule_t));
  std::vector<char> buf(bufSize);
  FW_GetRuleString(rules.data(), static_cast<uint32_t>(count), buf.data(), bufSize);
  if (std::memchr(buf.data(), 0, buf.size()) == nullptr) __builtin_trap();
  return 0;
}
