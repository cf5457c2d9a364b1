/*
 * Opens the firewall library on /dev/qrel and lends it a printf-style function that writes to the
 * stream given as its context. The library holds that function only from the construction of a
 * ScopedLibPrinting to its destruction.
 */
#include "FirewallLib.h"

#include <cstdarg>
#include <cstdio>

extern "C" int pretty_printing(void* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vfprintf(static_cast<std::FILE*>(stream), format, args);
  va_end(args);
  return n;
}

namespace Qrelioctl {

namespace {

// The library wants a token that is not null; it is not otherwise read.
const char kToken[] = "qrelioctl";

}  // namespace

int OpenFirewallLib(FWLibHandle_t* lib) {
  const char* options[] = {"FWIODeviceName", "/dev/qrel"};
  const FWStatus_t status = FW_Initialize(FW_LIB_VERSION, kToken, FW_IO_DEVICE, 2, options, lib);
  if (status == FW_STATUS_OK) return 0;
  std::fprintf(stderr, "ERROR: unable to open firewall library : %s\n", FW_GetErrorString(status));
  return 1;
}

ScopedLibPrinting::ScopedLibPrinting() {
  FW_SetLibPrettyPrinting(pretty_printing, stdout);
}

// Clears the printer instead of restoring an earlier one, so an inner scope that ends also
// silences the outer one.
ScopedLibPrinting::~ScopedLibPrinting() {
  FW_SetLibPrettyPrinting(nullptr, nullptr);
}

}  // namespace Qrelioctl
