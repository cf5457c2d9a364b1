#include "lang/LangParse.h"

#include <cstring>
#include <exception>
#include <memory>

#include "QrelFWScanner.hpp"
#include "lang/LangDefaultPort.h"
#include "lang/LangParseContext.h"
#include "lang/LangScanValues.h"

int LangParseTables(FWStatus_t* status, yyscan_t scanner, const char* source,
                    QrelFirewall::CQrelFWCmdList** cmd_list,
                    QrelFirewall::CQrelFWCmdConfig** cmd_config);

int yyparse(FWStatus_t* status, yyscan_t scanner, const char* source,
            QrelFirewall::CQrelFWCmdList** cmd_list, QrelFirewall::CQrelFWCmdConfig** cmd_config) {
  using namespace QrelFirewall;
  LangParseContext context;
  LangParseContext::Scope scope(context);
  int result = LangParseTables(status, scanner, source, cmd_list, cmd_config);
  LangPublishDefaultPort(context.defaultPort());
  if (context.heldException()) std::rethrow_exception(context.heldException());
  return result;
}

namespace QrelFirewall {

int LangParseBytes(const char* text, size_t size, const char* source, FWStatus_t* status,
                   CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, FWParseError_t* record) {
  std::memset(record, 0, sizeof *record);
  yyscan_t scanner = nullptr;
  if (yylex_init(&scanner) != 0) throw std::bad_alloc();
  struct Destroy {
    yyscan_t scanner;
    YY_BUFFER_STATE buffer = nullptr;
    ~Destroy() {
      if (buffer) yy_delete_buffer(buffer, scanner);
      yylex_destroy(scanner);
    }
  } guard{scanner};
  yyset_extra(record, scanner);
  try {
    guard.buffer = yy_scan_bytes(text, static_cast<int>(size), scanner);
  } catch (const LangScanFatal&) {
    throw std::bad_alloc();
  }
  yyset_lineno(1, scanner);
  return yyparse(status, scanner, source, cmdList, cmdConfig);
}

}  // namespace QrelFirewall

// Every shift and reduction copies a whole stack entry: keep them two words.
static_assert(sizeof(YYSTYPE) <= 16, "stack entries must stay small");
