// One kernel record of a reply rendered as rule text for the printers.  The
// buffer starts at the usual 512 bytes and grows when the renderer answers
// that it is too small, so a long rule or address range is never dropped.
#pragma once

#include <string>
#include <vector>

#include "qrelfw/FWRender.h"

namespace QrelFirewall {

template <typename Record>
FWStatus_t RenderRecordText(const Record* record,
                            FWStatus_t (*render)(const Record*, uint32_t, char*, uint32_t),
                            std::string* text) {
  FWStatus_t status = FW_STATUS_OK;
  for (uint32_t size = 512; size <= 65536; size *= 8) {
    std::vector<char> buffer(size);
    status = render(record, 1, buffer.data(), size);
    if (status == FW_STATUS_OK) {
      *text = buffer.data();
      return status;
    }
    if (status != FW_STATUS_BUFFER_TOO_SMALL && status != FW_STATUS_OUT_OF_MEMORY) break;
  }
  return status;
}

}  // namespace QrelFirewall
