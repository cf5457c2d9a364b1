// A configuration file written whole through the safe save.
#include "codec/QrelFWConfigFile.h"
#include "qrelfw/FWCodecs.h"
#include "support/QrelFWGuard.h"

FWStatus_t FW_SaveConfigFile(const void* data, uint32_t length, const char* path) {
  return QrelFirewall::Guard(QrelFirewall::ClosedConvention{},
                             [&] { return QrelFirewall::SaveConfigBytes(data, length, path); });
}
