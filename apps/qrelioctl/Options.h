// Option parsing shared by the handlers.
#pragma once

namespace Qrelioctl {

// Handlers parse with getopt over the whole argument vector; this makes each
// parse start afresh (a process runs one handler, unit tests run many).
void ResetOptionParsing();

// Prints a usage text whose two %s are the program path and the command word.
void PrintUsage(const char* text, char** argv);

// A usage text with the program path and command word taken before getopt
// permutes the vector, for usages printed after parsing.
class CommandUsage {
 public:
  CommandUsage(const char* text, char** argv);
  void print() const;

 private:
  const char* text_;
  const char* program_;
  const char* command_;
};

}  // namespace Qrelioctl
