// Flow exclusion: the ethertype and protocol lists as text, and the
// exclusion record printed in its short and long forms.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qrelfw/FWFlowExclusion.h"

namespace QrelFirewall {

// Items separated by ',', blanks or tabs; at most max are stored.
bool string2ethertypes(const char* text, uint16_t* out, int max, int* count);
bool string2protocols(const char* text, uint8_t* out, int max, int* count);
typedef int (*fw_context_printf_t)(void* context, const char* format, ...);
typedef int (*fw_file_printf_t)(FILE* stream, const char* format, ...);
void PrintFlowExclusion(fw_context_printf_t print, void* context, const FWFlowExclusion_t* record);
void PrintFlowExclusionLong(fw_file_printf_t print, FILE* stream, const FWFlowExclusion_t* record);

}  // namespace QrelFirewall
