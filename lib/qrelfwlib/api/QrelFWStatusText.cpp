// The text of a status code.
#include "support/QrelFWStatusText.h"

#include "qrelfw/FWLib.h"

const char* FW_GetErrorString(FWStatus_t status) {
  return QrelFirewall::StatusText(status);
}
