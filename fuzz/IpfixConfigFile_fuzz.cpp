// An IPFIX configuration file as loadipfixconfig reads it: loaded from a
// file without being applied, then printed.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "FuzzQuiet.h"
#include "MemFile.h"
#include "qrelfw/FWIpfix.h"

namespace {

int dropPrinting(void*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[256];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  static Fuzz::MemFile file;
  if (IpfixController_LoadConfigFile(file.holding(data, size)) != FW_STATUS_OK) return 0;
  IpfixController_PrintConfig(dropPrinting, nullptr);
  return 0;
}
