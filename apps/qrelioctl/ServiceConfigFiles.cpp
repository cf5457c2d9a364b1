/*
 * Has the firewall library load one configuration file and, on a nonzero status, prints the
 * caller's format with the error text filled in.
 */
#include "ServiceConfigFiles.h"

#include <cstdio>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWServiceInsertion.h"

namespace Qrelioctl {

bool LoadServiceConfigFile(int type, const char* path, const char* failure) {
  const uint32_t status = QrelTarn_LoadConfigFile(type, path);
  if (status == 0) return true;
  std::fprintf(stderr, failure, FW_GetErrorString(static_cast<FWStatus_t>(status)));
  return false;
}

}  // namespace Qrelioctl
