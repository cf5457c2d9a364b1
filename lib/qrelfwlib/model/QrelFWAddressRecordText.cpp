// string2ip and string2mac (declared with the text utilities): plain address
// text to a 40-byte record, through the address objects so that the text
// rules are the same as everywhere else.
#include <cstring>
#include <memory>

#include "model/QrelFWAddress.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtil.h"

namespace QrelFirewall {

namespace {

bool toRecord(FWAddrSetType_t kind, const char* text, FWAddress_t* out, const char* name) {
  try {
    std::unique_ptr<CQrelFWAddress> address(CQrelFWAddress::newFromString(kind, text));
    // A record made from text carries nothing but the address.
    std::memset(out->raw, 0, sizeof out->raw);
    return address->toMessage(out->raw, sizeof out->raw, nullptr);
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] %s error %d: %s\n", name, static_cast<int>(e.getCode()), e.what());
    return false;
  }
}

}  // namespace

bool string2ip(const char* text, FWAddress_t* out) {
  return toRecord(FW_ADDRSET_TYPE_IP, text, out, "string2ip");
}

bool string2mac(const char* text, FWAddress_t* out) {
  return toRecord(FW_ADDRSET_TYPE_MAC, text, out, "string2mac");
}

}  // namespace QrelFirewall
