// What loadserviceinstance and loadserviceprofile share beyond the options
// of every configuration-file command: loading one file of the store.
#pragma once

namespace Qrelioctl {

// Loads one file of the store; prints `failure` with the status text and
// answers false when it fails.
bool LoadServiceConfigFile(int type, const char* path, const char* failure);

}  // namespace Qrelioctl
