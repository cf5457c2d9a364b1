// Kernel records rendered as rule text into a caller's buffer.  No library
// handle, no kernel request.  The kernel's printers render through these as
// well, so the entry line keeps the entry point's name for both callers.
#include "model/QrelFWRecordRender.h"

#include <cstring>
#include <memory>
#include <string>

#include "model/QrelFWAddress.h"
#include "model/QrelFWRule.h"
#include "support/QrelFWEntryLog.h"
#include "support/QrelFWException.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWLog.h"

using namespace QrelFirewall;

namespace {

// Appends each object's text, with nothing between them; `tooSmall` throws
// the renderer's own status when a text and the terminator do not fit.  The
// buffer is terminated after what was copied, also when a record fails.
template <typename Record, typename Read, typename TooSmall>
FWStatus_t render(const char* name, const Record* records, uint32_t count, char* buf, uint32_t size,
                  Read read, TooSmall tooSmall) {
  LogEntryPoint(name);
  if (!records || count == 0 || !buf || size == 0) return FW_STATUS_INVALID_ARGUMENT;
  buf[0] = '\0';
  uint32_t used = 0;
  // The kernel's printers take the status too; a foreign exception is 5
  // without a line.
  return Guard(LibraryConvention{}, [&]() -> FWStatus_t {
    for (uint32_t i = 0; i < count; ++i) {
      std::unique_ptr<IQrelFWObject> object(read(&records[i]));
      std::string text = object->toString();
      if (static_cast<uint64_t>(size - used) < text.size() + 1) tooSmall(size, text.size());
      std::memcpy(buf + used, text.data(), text.size());
      used += static_cast<uint32_t>(text.size());
      buf[used] = '\0';
    }
    return FW_STATUS_OK;
  });
}

}  // namespace

FWStatus_t QrelFirewall::RenderRules(const FWRule_t* rules, uint32_t count, char* buf,
                                     uint32_t size) {
  return render(
      "FW_GetRuleString", rules, count, buf, size,
      [](const FWRule_t* r) -> IQrelFWObject* { return CQrelFWRule::newFromMsgBuf(r); },
      [](uint32_t size, size_t) { throw CBufferTooSmallException(static_cast<int>(size)); });
}

FWStatus_t QrelFirewall::RenderAddresses(const FWAddress_t* addrs, uint32_t count, char* buf,
                                         uint32_t size) {
  return render(
      "FW_GetAddressString", addrs, count, buf, size,
      [](const FWAddress_t* a) -> IQrelFWObject* {
        uint32_t consumed = 0;
        return CQrelFWAddress::newFromMsgBuf(a, FWAddress_t::kSize, &consumed);
      },
      [](uint32_t, size_t length) { throw COutOfMemoryException(static_cast<int>(length + 1)); });
}
