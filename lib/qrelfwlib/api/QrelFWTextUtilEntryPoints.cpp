// The text utilities of the public face.
#include "qrelfw/FWTextUtil.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWSslNames.h"
#include "support/QrelFWUtilTimeout.h"

namespace QrelFirewall {

// Publishes three text helpers under their public names, each passing its arguments unchanged to
// one support function and returning that function's result as its own.
bool string2logcomponent(const char* text, uint32_t* id) {
  return ParseLogComponent(text, id);
}

bool sslinfo2string(const char* data, uint32_t length, char* out, uint32_t outSize) {
  return FormatSslInfo(data, length, out, outSize);
}

int timeoutname2index(const char* name) {
  return TimeoutIndexOfName(name);
}

}  // namespace QrelFirewall
