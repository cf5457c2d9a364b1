/*
 * Renders one record to text by trying a buffer and doubling it while the renderer says it is too
 * small. Both public functions share the loop and differ in starting size, renderer and the status
 * that means "too small".
 */
#include "RecordText.h"

#include <vector>

#include "qrelfw/FWRender.h"

namespace Qrelioctl {

namespace {

// Well above any record's text; a renderer that still asks for more is broken.
constexpr uint32_t kMaxText = 1u << 20;

template <typename Record, typename Render>
FWStatus_t renderGrowing(const Record& record, uint32_t size, FWStatus_t tooSmall, Render render,
                         std::string* text) {
  for (;;) {
    std::vector<char> buffer(size, '\0');
    const FWStatus_t status = render(&record, 1, buffer.data(), size);
    // A 300-byte rule text fails at 256 and fits at 512. At kMaxText the loop gives up and returns
    // the renderer's status.
    if (status == tooSmall && size < kMaxText) {
      size *= 2;
      continue;
    }
    // The caller's string is changed only on success.
    if (status == FW_STATUS_OK) *text = buffer.data();
    return status;
  }
}

}  // namespace

FWStatus_t RuleText(const FWRule_t& rule, std::string* text) {
  return renderGrowing(rule, 256, FW_STATUS_BUFFER_TOO_SMALL, FW_GetRuleString, text);
}

FWStatus_t AddressText(const FWAddress_t& address, std::string* text) {
  return renderGrowing(address, 64, FW_STATUS_OUT_OF_MEMORY, FW_GetAddressString, text);
}

}  // namespace Qrelioctl
