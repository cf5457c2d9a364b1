// The printing hook of the kernel replies' printers.
#include "support/QrelFWPrettyPrinting.h"

#include "qrelfw/FWLib.h"
#include "support/QrelFWReentry.h"

void FW_SetLibPrettyPrinting(fw_pretty_printing_t function, void* context) {
  // There is no status to return: the refusal is logged.
  if (!QrelFirewall::SetPrettyPrinting(function, context))
    QrelFirewall::RefuseReentry("FW_SetLibPrettyPrinting");
}
