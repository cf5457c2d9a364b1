// Option parsing shared by the handlers.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace Qrelioctl {

struct Command;

// What a handler makes of one of its options.
enum class OptionVerdict {
  Taken,
  Refused,   // the value is not one the command takes: the usage, status 1
  Failed,    // the handler printed its own message: status 1
  Finished,  // the option did the whole command: status 0, later options unread
};

// One getopt pass over a command's arguments, with what every command does
// alike: -h prints the usage (status 0); an unknown option or one without its
// argument gets getopt's own line, then the usage (status 1).  The option
// string, long options and usage text (whose two %s are the program path and
// the command word) are the command row's.
class OptionLoop {
 public:
  using Take = std::function<OptionVerdict(int option, const char* value)>;

  OptionLoop(const Command& row, int argc, char** argv);
  OptionLoop(int argc, char** argv, const char* optstring, const char* usageText,
             const option* longOptions = nullptr);

  // Hands every other option to `take`.  Nothing when all were taken, else
  // the command's exit status.
  std::optional<int> run(const Take& take);

  // The usage for a required option that is missing; status 1.
  int refuse() const;

 private:
  int argc_;
  char** argv_;
  const char* optstring_;
  const option* longOptions_;
  const char* usage_;
  // Taken before getopt permutes the vector (it moves the command word, a
  // non-option, while it parses).
  const char* program_;
  const char* command_;
};

// An option's text that must fit a field of maxChars characters; else
// `tooLong` (a format whose %s, if any, is the text) on standard error.
bool AcceptText(const char* text, size_t maxChars, const char* tooLong);

// The message most commands give for an -a agent name that does not fit.
inline constexpr const char* kInvalidAgentName = "ERROR: invalid agent name %s\n";

}  // namespace Qrelioctl
