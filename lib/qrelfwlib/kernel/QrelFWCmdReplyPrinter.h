// The printing side of a command's reply handling: holds the library's
// pretty-printing lock for its whole life, prints through the installed
// printing function (nothing when none is installed), and writes the debug
// lines of the cmd component to the log sink inside the same lock.
#pragma once

#include "locks/ScopedLock.h"
#include "support/QrelFWPrettyPrinting.h"

namespace QrelFirewall {

class CQrelFWCmdReplyPrinter {
 public:
  CQrelFWCmdReplyPrinter() : mLock(g_qrelfw_pretty_printing_mutex) {}

  // A "[DEBUG(%s)] ..." line whose first argument is the cmd component's
  // name, when that component's level is above 0.
  void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

  template <typename... Args>
  void print(const char* format, Args... args) {
    if (g_qrelfw_pretty_printing)
      g_qrelfw_pretty_printing(g_qrelfw_pretty_printing_context, format, args...);
  }

 private:
  Locks::ScopedLock mLock;
};

}  // namespace QrelFirewall
