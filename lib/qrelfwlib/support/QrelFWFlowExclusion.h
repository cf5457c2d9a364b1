// Flow exclusion: the ethertype and protocol lists as text, and the
// exclusion record printed in its short and long forms.  The public face
// forwards its string2ethertypes, string2protocols and PrintFlowExclusion*
// here.
#pragma once

#include <cstdio>

#include "qrelfw/FWFlowExclusionText.h"

namespace QrelFirewall {

bool ParseEtherTypes(const char* text, uint16_t* out, int max, int* count);
bool ParseProtocols(const char* text, uint8_t* out, int max, int* count);
void WriteFlowExclusion(fw_context_printf_t print, void* context, const FWFlowExclusion_t* record);
void WriteFlowExclusionLong(fw_file_printf_t print, FILE* stream, const FWFlowExclusion_t* record);

}  // namespace QrelFirewall
