// The library handle's life cycle.
#include "kernel/QrelFWLibOpen.h"
#include "qrelfw/FWLib.h"

FWStatus_t FW_Initialize(uint32_t /*version*/, const void* token, uint32_t ioType, uint32_t count,
                         const char** options, FWLibHandle_t* out) {
  return QrelFirewall::OpenLibrary(token, ioType, count, options, out);
}

FWStatus_t FW_Exit(FWLibHandle_t lib) {
  return QrelFirewall::CloseLibrary(lib);
}
