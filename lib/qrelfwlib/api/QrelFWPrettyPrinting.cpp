// The printing hook of the kernel replies' printers.
#include "support/QrelFWPrettyPrinting.h"

#include "qrelfw/FWLib.h"

void FW_SetLibPrettyPrinting(fw_pretty_printing_t function, void* context) {
  QrelFirewall::SetPrettyPrinting(function, context);
}
