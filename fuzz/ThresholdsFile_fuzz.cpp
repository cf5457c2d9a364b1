// The daemon's thresholds file as loadthresholds reads it: loaded from a
// file, printed, and encoded again.  What loads must print, and its encoding
// must load back to the same thresholds.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "FuzzQuiet.h"
#include "MemFile.h"
#include "qrelfw/FWCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  static Fuzz::MemFile file;
  FWThresholds_t thresholds{};
  if (FW_LoadDFWThresholdsFile(file.holding(data, size), &thresholds) != FW_STATUS_OK) return 0;
  FW_PrintDFWThresholds(&thresholds, std::fprintf, stdout);
  uint8_t encoded[256];
  if (FW_EncodeDFWThresholds(&thresholds, encoded, sizeof encoded) != FW_STATUS_OK) return 0;
  // The encoding's length: the smallest buffer it fits.
  uint32_t low = 1, high = sizeof encoded;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (FW_EncodeDFWThresholds(&thresholds, encoded, middle) == FW_STATUS_OK)
      high = middle;
    else
      low = middle + 1;
  }
  FW_EncodeDFWThresholds(&thresholds, encoded, sizeof encoded);
  FWThresholds_t again{};
  if (FW_LoadDFWThresholds(encoded, low, &again) != FW_STATUS_OK) __builtin_trap();
  if (std::memcmp(&again, &thresholds, sizeof again) != 0) __builtin_trap();
  return 0;
}
