// How grammar actions fail.  A check that fails, or a guarded construction
// that throws, reports one "[ERROR] [source:line] message" line through the
// parse's error reporter and then throws LangReported, which the action turns
// into the end of the parse.  Anything else an action lets out is held by the
// parse and rethrown to its caller after the stack is cleaned.
#pragma once

#include <cstdio>
#include <exception>

#include "qrelfw/FWStatus.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

class CQrelFWCmdList;
class CQrelFWCmdConfig;

// Thrown after the failure was reported; carries nothing.
struct LangReported {};

struct LangErrorSink {
  FWStatus_t* status;
  void* scanner;
  const char* source;
  CQrelFWCmdList** cmdList;
  CQrelFWCmdConfig** cmdConfig;
  // A quiet sink reports nothing: a failed check or a library exception
  // throws LangReported, anything else goes on as it is.
  bool quiet = false;

  // The error reporter's steps; the status is left to the caller.
  void report(const char* message) const;

  // Sets the status, reports, throws LangReported.
  [[noreturn]] void fail(FWStatus_t code, const char* message) const;

  // As fail, with the message formatted into `Size` bytes (a longer one is cut).
  template <size_t Size, typename... Args>
  [[noreturn]] void failf(FWStatus_t code, const char* format, Args... args) const {
    char message[Size];
    std::snprintf(message, sizeof message, format, args...);
    fail(code, message);
  }

  // Runs a construction; a library exception reports its status and text,
  // anything else "internal error" with the status left for the reporter.
  template <typename Build>
  void guarded(Build&& build) const {
    try {
      build();
    } catch (const LangReported&) {
      throw;
    } catch (const CQrelFWException& e) {
      *status = e.getCode();
      report(e.what());
      throw LangReported();
    } catch (...) {
      if (quiet) throw;  // left to whoever reads quietly
      report("internal error");
      throw LangReported();
    }
  }

  // What an action does with an exception that left it: a reported failure
  // needs nothing more; anything else is held for the parse's caller, and the
  // out-pointers are cleared (the configuration freed) as for every failure.
  void settle(std::exception_ptr error) const;
};

// The error reporter (yyerror): the scanner's recorded lexical error wins
// over the given message; logs the line; status 16 when none is set; clears
// both out-pointers (the stack still owns the list; a stored configuration
// has no other owner and is freed).
void LangReportError(FWStatus_t* status, void* scanner, const char* source,
                     CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, const char* message);

// True when the scanner recorded a lexical error.
bool LangHasLexicalError(void* scanner);

}  // namespace QrelFirewall
