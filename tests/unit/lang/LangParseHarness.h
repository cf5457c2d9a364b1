// Runs texts through the rule command language the way the library's loaders
// do, and keeps what came out: result, status, commands, error lines, or the
// exception that reached the caller.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall::testing {

struct ParseOutcome {
  int result = -1;
  FWStatus_t status = 0;
  std::unique_ptr<CQrelFWCmdList> commands;
  bool configSet = false;
  std::string configText;  // the configuration's toString
  std::string configSaveTo;
  bool threw = false;
  FWStatus_t thrownStatus = 0;
  std::string thrownText;
  std::vector<std::string> errorLines;  // "[ERROR] ..." lines, newline cut
  std::vector<std::string> lines;       // every log line
};

ParseOutcome parseText(const std::string& text, const char* source = "<cmd>");
// The same for an open stream, from its position on.
ParseOutcome parseStream(FILE* stream, const char* source);

// The only error line of a failed parse ("" when there is not exactly one).
std::string onlyError(const ParseOutcome& outcome);

}  // namespace QrelFirewall::testing
