// The firewall library as the front end opens it, and the printing function
// through which the library prints the replies a handler asks it to.
#pragma once

#include "qrelfw/FWLib.h"

// The front end's fw_pretty_printing_t: formats onto `stream`, a FILE*.
// Exported by name for whoever loads the library with the front end.
extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int pretty_printing(
    void* stream, const char* format, ...);

namespace Qrelioctl {

// Opens the library on the firewall device.  0 with *lib set, else 1 after
// an "ERROR: " line with the status text.
int OpenFirewallLib(FWLibHandle_t* lib);

// pretty_printing on standard output for one call whose reply the library
// should print; everything else the library answers stays silent.
class ScopedLibPrinting {
 public:
  ScopedLibPrinting();
  ~ScopedLibPrinting();
  ScopedLibPrinting(const ScopedLibPrinting&) = delete;
  ScopedLibPrinting& operator=(const ScopedLibPrinting&) = delete;
};

}  // namespace Qrelioctl
