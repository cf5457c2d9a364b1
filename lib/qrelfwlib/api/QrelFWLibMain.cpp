// The library handle's life cycle.
#include "kernel/QrelFWLibOpen.h"
#include "qrelfw/FWLib.h"
#include "support/QrelFWPrettyPrinting.h"
#include "support/QrelFWReentry.h"

FWStatus_t FW_Initialize(uint32_t /*version*/, const void* token, uint32_t ioType, uint32_t count,
                         const char** options, FWLibHandle_t* out) {
  return QrelFirewall::OpenLibrary(token, ioType, count, options, out);
}

FWStatus_t FW_Exit(FWLibHandle_t lib) {
  // The hook may be printing a reply that the handle's buffer still holds.
  if (QrelFirewall::PrettyPrintingRunning()) return QrelFirewall::RefuseReentry("FW_Exit");
  return QrelFirewall::CloseLibrary(lib);
}
