/*
 * Runs one parse entry, from memory or from a stream, and gathers all it produced into a single
 * outcome. Each public function wraps its entry in a lambda, and the shared template supplies the
 * out-parameters, captures the log around the call and turns an exception into fields.
 */
#include "LangParseHarness.h"
#include "kernel/QrelFWCmdConfig.h"
#include "qrelfwlib/support/LogCapture.h"
#include "support/QrelFWException.h"

namespace QrelFirewall::testing {

namespace {

// `parse` runs one of the entries with the status, list and configuration.
template <typename Parse>
ParseOutcome parseWith(Parse&& parse) {
  ParseOutcome outcome;
  LogCapture capture;
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  try {
    outcome.result = parse(&outcome.status, &list, &config);
  } catch (const CQrelFWException& e) {
    // result keeps its initial -1 here, since the assignment never happened.
    outcome.threw = true;
    outcome.thrownStatus = e.getCode();
    outcome.thrownText = e.what();
  } catch (...) {
    outcome.threw = true;
    outcome.thrownStatus = FW_STATUS_UNKNOWN_ERROR;
  }
  // Taken over after the try block, so a list set before a throw is still owned and freed.
  outcome.commands.reset(list);
  outcome.configSet = config != nullptr;
  if (config) {
    outcome.configText = config->toString();
    outcome.configSaveTo = config->saveTo();
  }
  delete config;
  for (const std::string& line : capture.lines()) {
    outcome.lines.push_back(line);
    // Position 0 limits the match to the line's start: "[ERROR] x\n" is kept as "[ERROR] x", while
    // lines keeps the newline.
    if (line.rfind("[ERROR]", 0) == 0) {
      std::string cut = line;
      if (!cut.empty() && cut.back() == '\n') cut.pop_back();
      outcome.errorLines.push_back(cut);
    }
  }
  return outcome;
}

}  // namespace

ParseOutcome parseText(const std::string& text, const char* source) {
  return parseWith([&](FWStatus_t* status, CQrelFWCmdList** list, CQrelFWCmdConfig** config) {
    FWParseError_t record{};
    return LangParseBytes(text.data(), text.size(), source, status, list, config, &record);
  });
}

ParseOutcome parseStream(FILE* stream, const char* source) {
  return parseWith([&](FWStatus_t* status, CQrelFWCmdList** list, CQrelFWCmdConfig** config) {
    FWParseError_t record{};
    int readError = 0;
    return LangParseStream(stream, source, status, list, config, &record, &readError);
  });
}

std::string onlyError(const ParseOutcome& outcome) {
  // Two errors give "" just as none does.
  return outcome.errorLines.size() == 1 ? outcome.errorLines[0] : std::string();
}

}  // namespace QrelFirewall::testing
