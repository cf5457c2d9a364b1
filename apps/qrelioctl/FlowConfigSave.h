// Saving a flow configuration to the daemon's file for the -e option of
// getflowexclusion and setflowexclusion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrelfw/FWFlowExclusion.h"

namespace Qrelioctl {

// False after the "ERROR: " line when the file was not saved.
bool SaveFlowConfig(const char* path, uint32_t flags, FWFlowExclusion_t* records, size_t count);

}  // namespace Qrelioctl
