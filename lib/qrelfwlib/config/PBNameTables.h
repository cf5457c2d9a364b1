// Name tables that responses and the configuration printers share.
#pragma once

#include "qrelfw/FWProtoBufConfig.h"

namespace QrelFirewall {

// The commandType text of a configuration type; null outside 0..16.
const char* PBCfgTypeName(FWCfgType_t type);
// tarn.ActionType 0..9 and tarn.ContainerType 0..5 in lower case; values
// outside the enumerations give "unknown".
const char* PBActionTypeName(int action);
const char* PBContainerTypeName(int type);

}  // namespace QrelFirewall
