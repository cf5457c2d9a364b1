/*
 * Runs getopt over a command's arguments and ends in an exit status or in leave to go on. run()
 * answers -h and getopt's errors itself and passes other options to the handler's callback, whose
 * verdict continues or ends the loop. Refusals print the same usage as -h, but with status 1.
 */
#include "Options.h"

#include <cstdio>
#include <cstring>

#include "CommandTable.h"

namespace Qrelioctl {

OptionLoop::OptionLoop(const Command& row, int argc, char** argv)
    : OptionLoop(argc, argv, row.optstring, row.usage, row.longOptions) {}

// argv must hold at least the program path and the command word, since both are read here.
OptionLoop::OptionLoop(int argc, char** argv, const char* optstring, const char* usageText,
                       const option* longOptions)
    : argc_(argc),
      argv_(argv),
      optstring_(optstring),
      longOptions_(longOptions),
      usage_(usageText),
      program_(argv[0]),
      command_(argv[1]) {}

std::optional<int> OptionLoop::run(const Take& take) {
  // A process runs one handler, unit tests run many: each parse starts afresh.
  optind = 0;
  int c;
  while ((c = longOptions_ ? getopt_long(argc_, argv_, optstring_, longOptions_, nullptr)
                           : getopt(argc_, argv_, optstring_)) != -1) {
    if (c == 'h') {
      std::printf(usage_, program_, command_);
      return 0;
    }
    if (c == '?' || c == ':') return refuse();
    // optarg is null for a flag, and for an optional argument that was not attached, so `take`
    // must allow for null there.
    switch (take(c, optarg)) {
      case OptionVerdict::Taken:
        break;
      case OptionVerdict::Refused:
        return refuse();
      case OptionVerdict::Failed:
        return 1;
      case OptionVerdict::Finished:
        return 0;
    }
  }
  return std::nullopt;
}

int OptionLoop::refuse() const {
  std::printf(usage_, program_, command_);
  return 1;
}

bool AcceptText(const char* text, size_t maxChars, const char* tooLong) {
  // The terminator is not counted: a text of exactly maxChars characters passes.
  if (std::strlen(text) <= maxChars) return true;
  std::fprintf(stderr, tooLong, text);
  return false;
}

}  // namespace Qrelioctl
