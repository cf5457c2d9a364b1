#include "ServiceConfigFiles.h"

#include <cstdio>

#include "NumberOption.h"
#include "Options.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWServiceInsertion.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

std::optional<int> TakeServiceConfigOptions(int argc, char** argv, const char* usage,
                                            ServiceConfigLoad& load) {
  OptionLoop options(argc, argv, "hf:v::m:", usage);
  return options.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        load.path = value;
        return OptionVerdict::Taken;
      case 'v':
        return AddVerboseLevel(value, &load.verbose) ? OptionVerdict::Taken
                                                     : OptionVerdict::Refused;
      case 'm':
        if (QrelFirewall::string2logcomponent(value, &load.component)) return OptionVerdict::Taken;
        std::fprintf(stderr, "ERROR: bad component id %s\n", value);
        return OptionVerdict::Failed;
    }
    return OptionVerdict::Refused;
  });
}

void AnnounceServiceConfigVerbose(const ServiceConfigLoad& load) {
  if (load.verbose <= 0) return;
  std::printf("verbose level : %d\n", load.verbose);
  FW_SetVerboseLevel(load.component, static_cast<uint32_t>(load.verbose));
}

bool LoadServiceConfigFile(int type, const char* path, const char* failure) {
  const uint32_t status = QrelTarn_LoadConfigFile(type, path);
  if (status == 0) return true;
  std::fprintf(stderr, failure, FW_GetErrorString(static_cast<FWStatus_t>(status)));
  return false;
}

}  // namespace Qrelioctl
