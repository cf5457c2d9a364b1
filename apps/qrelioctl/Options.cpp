#include "Options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

namespace Qrelioctl {

bool AcceptAgentName(const char* name, size_t maxChars) {
  if (std::strlen(name) <= maxChars) return true;
  std::fprintf(stderr, "ERROR: invalid agent name %s\n", name);
  return false;
}

void ResetOptionParsing() {
  optind = 0;
}

CommandUsage::CommandUsage(const char* text, char** argv)
    : text_(text), program_(argv[0]), command_(argv[1]) {}

void CommandUsage::print() const {
  std::printf(text_, program_, command_);
}

}  // namespace Qrelioctl
