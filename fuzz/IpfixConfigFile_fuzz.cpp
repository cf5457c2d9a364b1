// An IPFIX configuration file as loadipfixconfig reads it: loaded from a
// file without being applied, then printed.
#include <cstdint>

#include "FuzzQuiet.h"
#include "MemFile.h"
#include "qrelfw/FWIpfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  static Fuzz::MemFile file;
  if (IpfixController_LoadConfigFile(file.holding(data, size)) != FW_STATUS_OK) return 0;
  IpfixController_PrintConfig(FuzzQuiet::dropPrinting, nullptr);
  return 0;
}
