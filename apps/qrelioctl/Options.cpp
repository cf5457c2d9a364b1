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

CommandUsage::CommandUsage(const char* text, char** argv)
    : text_(text), program_(argv[0]), command_(argv[1]) {}

void CommandUsage::print() const {
  std::printf(text_, program_, command_);
}

}  // namespace Qrelioctl
