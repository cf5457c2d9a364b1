// The firewall thresholds: bytes, files and their printed form.
#include "codec/QrelFWThresholds.h"
#include "qrelfw/FWCodecs.h"
#include "support/QrelFWEntryPoint.h"

using namespace QrelFirewall;

// Gives the threshold codec its public entry points, covering loading from bytes or a file,
// saving, encoding and printing. Each call hands its arguments unchecked to one codec function,
// whose status is the result. No state is kept here, so the calls need no particular order.
FWStatus_t FW_LoadDFWThresholds(const void* data, uint32_t length, FWThresholds_t* out) {
  return RunPlainEntryPoint("FW_LoadDFWThresholds",
                            [&] { return LoadDFWThresholds(data, length, out); });
}

FWStatus_t FW_LoadDFWThresholdsFile(const char* path, FWThresholds_t* out) {
  return RunPlainEntryPoint("FW_LoadDFWThresholdsFile",
                            [&] { return LoadDFWThresholdsFile(path, out); });
}

FWStatus_t FW_SaveDFWThresholdsFile(const char* path, const FWThresholds_t* thresholds) {
  return RunPlainEntryPoint("FW_SaveDFWThresholdsFile",
                            [&] { return SaveDFWThresholdsFile(path, thresholds); });
}

FWStatus_t FW_EncodeDFWThresholds(const FWThresholds_t* thresholds, void* buffer, uint32_t size) {
  return RunPlainEntryPoint("FW_EncodeDFWThresholds",
                            [&] { return EncodeDFWThresholds(thresholds, buffer, size); });
}

FWStatus_t FW_PrintDFWThresholds(const FWThresholds_t* t, fw_file_printf_fn print, FILE* stream) {
  // Printing uses Guard directly with ClosedConvention, unlike the other calls, which give
  // RunPlainEntryPoint their name.
  return Guard(ClosedConvention{}, [&] { return PrintDFWThresholds(t, print, stream); });
}
