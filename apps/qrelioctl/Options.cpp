#include "Options.h"

#include <getopt.h>

#include <cstdio>

namespace Qrelioctl {

void ResetOptionParsing() {
  optind = 0;
}

void PrintUsage(const char* text, char** argv) {
  std::printf(text, argv[0], argv[1]);
}

}  // namespace Qrelioctl
