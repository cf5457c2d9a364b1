// What loadserviceinstance and loadserviceprofile share: their options and
// the load-then-print of the service-insertion store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Qrelioctl {

struct ServiceConfigLoad {
  std::string path;
  int verbose = 0;
  uint32_t component = 255;
};

// -f, -v and -m; the exit status when the options end the command early.
std::optional<int> TakeServiceConfigOptions(int argc, char** argv, const char* usage,
                                            ServiceConfigLoad& load);

// The verbose line and level when one was asked for.
void AnnounceServiceConfigVerbose(const ServiceConfigLoad& load);

// Loads one file of the store; prints `failure` with the status text and
// answers false when it fails.
bool LoadServiceConfigFile(int type, const char* path, const char* failure);

}  // namespace Qrelioctl
