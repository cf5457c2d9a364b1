// string2ip and string2mac: plain address text to a 40-byte record, through
// the address objects so that the text rules are the same as everywhere else.
#include "model/QrelFWAddressRecordText.h"

#include <cstring>
#include <memory>

#include "model/QrelFWAddress.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

bool toRecord(FWAddrSetType_t kind, const char* text, FWAddress_t* out) {
  if (out == nullptr) return false;
  try {
    std::unique_ptr<CQrelFWAddress> address(CQrelFWAddress::newFromString(kind, text));
    // A record made from text carries nothing but the address.
    std::memset(out->raw, 0, sizeof out->raw);
    return address->toMessage(out->raw, sizeof out->raw, nullptr);
  } catch (const CQrelFWException& e) {
    // The caller's contract is yes/no.  Each failure line keeps its own whole
    // format, as the log hooks receive it.
    if (kind == FW_ADDRSET_TYPE_MAC)
      Log(LOG_WARNING, "[WARN] string2mac error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    else
      Log(LOG_WARNING, "[WARN] string2ip error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return false;
  }
}

}  // namespace

bool string2ip(const char* text, FWAddress_t* out) {
  return toRecord(FW_ADDRSET_TYPE_IP, text, out);
}

bool string2mac(const char* text, FWAddress_t* out) {
  return toRecord(FW_ADDRSET_TYPE_MAC, text, out);
}

}  // namespace QrelFirewall
