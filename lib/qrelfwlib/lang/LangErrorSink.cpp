/*
 * Reports parse failures and clears what a failed parse would otherwise hand out. A failed check
 * sets the status, goes through report() to LangReportError, and then throws LangReported to
 * unwind the action. settle() receives whatever left an action and separates failures already
 * reported from foreign exceptions, which it stores in the current parse context.
 */
#include "lang/LangErrorSink.h"

#include "lang/FWParseError.h"
#include "lang/LangConfigClause.h"
#include "lang/LangParseContext.h"
#include "support/QrelFWLog.h"

// The casts below are unchecked: the scanner's extra data must be an FWParseError_t or null.
void* yyget_extra(void* scanner);
int yyget_lineno(void* scanner);

namespace QrelFirewall {

void LangReportError(FWStatus_t* status, void* scanner, const char* source,
                     CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, const char* message) {
  auto* lexical = scanner ? static_cast<FWParseError_t*>(yyget_extra(scanner)) : nullptr;
  if (lexical && lexical->status != FW_STATUS_OK) {
    *status = lexical->status;
    message = lexical->message;
  }
  // A failed read is no fault of the text: its loader reports it.
  const LangParseContext* context = LangParseContext::current();
  // A read error silences only the log line; the status and out-pointers below are still set.
  if (context == nullptr || context->readError() == 0)
    Log(LOG_ERR, "[ERROR] [%s:%d] %s\n", source ? source : "", scanner ? yyget_lineno(scanner) : 0,
        message);
  if (*status == FW_STATUS_OK) *status = FW_STATUS_PARSING_ERROR;
  if (cmdList) *cmdList = nullptr;
  LangDropConfig(cmdConfig);
}

bool LangHasLexicalError(void* scanner) {
  auto* lexical = scanner ? static_cast<FWParseError_t*>(yyget_extra(scanner)) : nullptr;
  return lexical && lexical->status != FW_STATUS_OK;
}

void LangErrorSink::report(const char* message) const {
  // A quiet failure leaves the out-pointers untouched and logs nothing, though fail() has already
  // set the status.
  if (quiet) return;
  LangReportError(status, scanner, source, cmdList, cmdConfig, message);
}

void LangErrorSink::fail(FWStatus_t code, const char* message) const {
  *status = code;
  report(message);
  throw LangReported();
}

void LangErrorSink::settle(std::exception_ptr error) const {
  try {
    // Rethrown only to sort the exception by type.
    std::rethrow_exception(error);
  } catch (const LangReported&) {
    return;
  } catch (...) {
    if (LangParseContext* context = LangParseContext::current())
      context->holdException(std::current_exception());
    if (cmdList) *cmdList = nullptr;
    LangDropConfig(cmdConfig);
  }
}

}  // namespace QrelFirewall
