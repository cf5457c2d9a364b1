// The thresholds message <-> FWThresholds_t, behind the FW_*DFWThresholds
// entry points; failures inside are thrown.
#pragma once

#include <cstdint>

#include "qrelfw/FWCodecs.h"

namespace QrelFirewall {

FWStatus_t LoadDFWThresholds(const void* data, uint32_t length, FWThresholds_t* out);
FWStatus_t LoadDFWThresholdsFile(const char* path, FWThresholds_t* out);
FWStatus_t SaveDFWThresholdsFile(const char* path, const FWThresholds_t* thresholds);
FWStatus_t EncodeDFWThresholds(const FWThresholds_t* thresholds, void* buffer, uint32_t size);
FWStatus_t PrintDFWThresholds(const FWThresholds_t* t, fw_file_printf_fn print, FILE* stream);

}  // namespace QrelFirewall
