// The command table of qrelioctl.
//
// One row per command word: the handler, the word and a one-line help text.
// `main` compares its first argument with the words in table order, ignoring
// case, and runs the first row that matches; handlers get the whole argument
// vector (element 1 is the command word) and return the exit status.
#pragma once

#include <cstddef>

namespace Qrelioctl {

using CommandHandler = int (*)(int argc, char** argv);

struct Command {
  CommandHandler handler;
  const char* name;
  const char* help;
};

// The rows, in their fixed order.
const Command* commandsBegin();
const Command* commandsEnd();

// The first row whose name equals `word` ignoring case, or null.
const Command* findCommand(const char* word);

// Writes the usage text to standard output; also the `help` handler.
int Usage(int argc, char** argv);

// The process: opens the system log, dispatches, returns the exit status.
int Main(int argc, char** argv);

}  // namespace Qrelioctl
