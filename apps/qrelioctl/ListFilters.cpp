// getfilters, getfwfilters: the filters that the kernel module holds.
#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "FilterLookup.h"
#include "Options.h"

namespace Qrelioctl {

namespace {

const char kListFiltersUsage[] =
    "Get all available filters in system.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : agent name, default agent is ostrel-sfw\n"
    "    -s          : print statistics\n"
    "    -h          : this help message\n";

}  // namespace

int ListFilters(int argc, char** argv) {
  const char* agent = nullptr;
  bool withStats = false;
  const CommandUsage usage(kListFiltersUsage, argv);
  ResetOptionParsing();
  int c;
  while ((c = getopt(argc, argv, "ha:s")) != -1) {
    switch (c) {
      case 'h':
        usage.print();
        return 0;
      case 'a':
        if (!AcceptAgentName(optarg, 99)) return 1;
        agent = optarg;
        break;
      case 's':
        withStats = true;
        break;
      default:
        usage.print();
        return 1;
    }
  }
  return GetFilters(kListFilters, agent, nullptr, nullptr, withStats);
}

}  // namespace Qrelioctl
