/*
 * Wraps the flags and records in a configuration whose length counts bytes, not records, and has
 * the firewall library write it to the given path.
 */
#include "FlowConfigSave.h"

#include <cstdio>

#include "qrelfw/FWCodecs.h"

namespace Qrelioctl {

bool SaveFlowConfig(const char* path, uint32_t flags, FWFlowExclusion_t* records, size_t count) {
  const FWFlowConfig_t config{flags, static_cast<uint32_t>(count * FWFlowExclusion_t::kSize),
                              records};
  if (FW_SaveFlowConfigFile(path, &config) == FW_STATUS_OK) return true;
  std::fprintf(stderr, "ERROR: failed to save flow exclusion config file: %s\n", path);
  return false;
}

}  // namespace Qrelioctl
