// The command table of qrelioctl.
//
// One row per command word.  A row carries everything the shared option loop
// and `help` need (word, help line, usage text, option string, long options)
// and its kind: either a handler of its own, or one of the shapes several
// commands share, with what differs between them.  `main` compares its first
// argument with the words in table order, ignoring case, and runs the first
// row that matches; a handler gets the whole argument vector (element 1 is
// the command word) and returns the exit status.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <variant>

#include "ConfigFileCommand.h"
#include "PrintedGetter.h"
#include "RequestCommand.h"

namespace Qrelioctl {

struct Command;

// A command of a shape of its own.
using CommandHandler = int (*)(const Command& row, int argc, char** argv);

using CommandKind = std::variant<CommandHandler, PrintedGetter, ConfigFilePrint, RequestCommand>;

struct Command {
  const char* name;
  const char* help;
  // printf format; its two %s are the program path and the command word.
  const char* usage;
  const char* optstring;
  const option* longOptions = nullptr;
  CommandKind kind;

  int run(int argc, char** argv) const;
};

// The rows, in their fixed order.
const Command* const* commandsBegin();
const Command* const* commandsEnd();

// The first row whose name equals `word` ignoring case, or null.
const Command* findCommand(const char* word);

// Writes the usage text to standard output; also the `help` handler.
int Usage(const Command& row, int argc, char** argv);

// The process: opens the system log, dispatches, returns the exit status
// (1 when standard output lost what was written to it).
int Main(int argc, char** argv);

}  // namespace Qrelioctl
