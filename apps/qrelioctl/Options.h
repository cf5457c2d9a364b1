// Option parsing shared by the handlers.
#pragma once

#include <cstddef>

namespace Qrelioctl {

// Handlers parse with getopt over the whole argument vector; this makes each
// parse start afresh (a process runs one handler, unit tests run many).
void ResetOptionParsing();

// An agent name given with -a: at most maxChars characters, else
// "ERROR: invalid agent name ..." and false.
bool AcceptAgentName(const char* name, size_t maxChars);

// A usage text whose two %s are the program path and the command word, both
// taken before getopt permutes the vector (it moves the command word, a
// non-option, while it parses).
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
