#include "lang/LangParse.h"

#include <cstring>
#include <exception>
#include <memory>

#include "QrelFWScanner.hpp"
#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangDefaultPort.h"
#include "lang/LangParseContext.h"
#include "lang/LangScanValues.h"
#include "lang/LangSplitParse.h"
#include "lang/LangStreamInput.h"
#include "model/ObjectArena.h"

int LangParseTables(FWStatus_t* status, yyscan_t scanner, const char* source,
                    QrelFirewall::CQrelFWCmdList** cmd_list,
                    QrelFirewall::CQrelFWCmdConfig** cmd_config);

namespace {

// A part of a split script does not publish the default port: the script's
// end is not its own.
enum class Publish { kDefaultPort, kNothing };

int RunParse(QrelFirewall::LangParseContext& context, Publish publish, FWStatus_t* status,
             yyscan_t scanner, const char* source, QrelFirewall::CQrelFWCmdList** cmd_list,
             QrelFirewall::CQrelFWCmdConfig** cmd_config) {
  using namespace QrelFirewall;
  LangParseContext::Scope scope(context);
  int result = LangParseTables(status, scanner, source, cmd_list, cmd_config);
  if (publish == Publish::kDefaultPort) LangPublishDefaultPort(context.defaultPort());
  if (context.heldException()) std::rethrow_exception(context.heldException());
  return result;
}

}  // namespace

int yyparse(FWStatus_t* status, yyscan_t scanner, const char* source,
            QrelFirewall::CQrelFWCmdList** cmd_list, QrelFirewall::CQrelFWCmdConfig** cmd_config) {
  QrelFirewall::LangParseContext context;
  return RunParse(context, Publish::kDefaultPort, status, scanner, source, cmd_list, cmd_config);
}

namespace QrelFirewall {

namespace {

constexpr int kScanBufferSize = 64 * 1024;

// One parse with its scanner and arena in `context`; `feed` hands the
// scanner its input.
template <typename Feed>
int ParseWith(LangParseContext& context, Publish publish, Feed&& feed, const char* source,
              FWStatus_t* status, CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig,
              FWParseError_t* record, int* readError) {
  std::memset(record, 0, sizeof *record);
  yyscan_t scanner = nullptr;
  if (yylex_init(&scanner) != 0) throw std::bad_alloc();
  struct Destroy {
    yyscan_t scanner;
    ~Destroy() { yylex_destroy(scanner); }
  } guard{scanner};
  yyset_extra(record, scanner);
  try {
    feed(context, scanner);
  } catch (const LangScanFatal&) {
    // A fatal scanner error reaches the caller as memory running out.
    throw std::bad_alloc();
  }
  // The model objects of the parse are cut from this arena; the list handed
  // out keeps it.  Whatever is not handed out is deleted before it goes.
  auto arena = std::make_unique<ObjectArena>();
  try {
    int result = 0;
    {
      ObjectArena::Scope scope(arena.get());
      result = RunParse(context, publish, status, scanner, source, cmdList, cmdConfig);
    }
    if (readError != nullptr) *readError = context.readError();
    if (*cmdList != nullptr) (*cmdList)->adoptArena(arena);
    return result;
  } catch (...) {
    // As for any failure that comes out as an exception: nothing handed out.
    delete *cmdList;
    *cmdList = nullptr;
    delete *cmdConfig;
    *cmdConfig = nullptr;
    throw;
  }
}

}  // namespace

namespace {

// Input the context gives: the scanner's buffer is filled from it a buffer
// at a time (the scanner frees it); `setInput` tells the context the input.
template <typename SetInput>
int ParseFromContext(LangParseContext& context, Publish publish, SetInput setInput,
                     const char* source, FWStatus_t* status, CQrelFWCmdList** cmdList,
                     CQrelFWCmdConfig** cmdConfig, FWParseError_t* record) {
  auto feed = [&](LangParseContext& context, yyscan_t scanner) {
    yy_switch_to_buffer(yy_create_buffer(nullptr, kScanBufferSize, scanner), scanner);
    yyset_lineno(1, scanner);
    setInput(context);
  };
  return ParseWith(context, publish, feed, source, status, cmdList, cmdConfig, record, nullptr);
}

template <typename SetInput>
int ParseInMemory(SetInput setInput, const char* source, FWStatus_t* status,
                  CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, FWParseError_t* record) {
  LangParseContext context;
  return ParseFromContext(context, Publish::kDefaultPort, setInput, source, status, cmdList,
                          cmdConfig, record);
}

// Whether a part's parse ended as it would have inside the whole script: the
// state it carries on is the one every part starts from.
bool StandsAlone(const LangParseContext& context) {
  return !context.inputFailed() && context.readError() == 0 && !context.carrierReadUnset() &&
         context.carried() == LangCarriedState::starting();
}

}  // namespace

int LangParseBytes(const char* text, size_t size, const char* source, FWStatus_t* status,
                   CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, FWParseError_t* record) {
  return ParseInMemory([&](LangParseContext& context) { context.setInput(text, size); }, source,
                       status, cmdList, cmdConfig, record);
}

int LangParseText(const char* text, const char* source, FWStatus_t* status,
                  CQrelFWCmdList** cmdList, CQrelFWCmdConfig** cmdConfig, FWParseError_t* record) {
  return ParseInMemory([&](LangParseContext& context) { context.setInputUpToNul(text); }, source,
                       status, cmdList, cmdConfig, record);
}

bool LangParsePart(int fd, off_t begin, off_t end, const char* source,
                   const std::atomic<bool>* stop, CQrelFWCmdList** cmdList,
                   CQrelFWCmdConfig** cmdConfig) {
  *cmdList = nullptr;
  *cmdConfig = nullptr;
  FWStatus_t status = FW_STATUS_OK;
  FWParseError_t record;
  LangParseContext context;
  auto setInput = [&](LangParseContext& context) {
    context.setInputFromFile(fd, begin, end, stop);
  };
  try {
    const int result = ParseFromContext(context, Publish::kNothing, setInput, source, &status,
                                        cmdList, cmdConfig, &record);
    if (result == 0 && status == FW_STATUS_OK && record.status == FW_STATUS_OK &&
        *cmdList != nullptr && StandsAlone(context))
      return true;
  } catch (...) {
    // The whole script's parse meets the same failure and reports it.
  }
  delete *cmdList;
  *cmdList = nullptr;
  delete *cmdConfig;
  *cmdConfig = nullptr;
  return false;
}

int LangParseStream(FILE* stream, const char* source, FWStatus_t* status, CQrelFWCmdList** cmdList,
                    CQrelFWCmdConfig** cmdConfig, FWParseError_t* record, int* readError) {
  *readError = 0;
  if (LangParseFileSplit(stream, source, cmdList, cmdConfig)) {
    // Every part ended with the state a parse starts from.
    LangPublishDefaultPort(LangCarriedState::starting().defaultPort);
    *status = FW_STATUS_OK;
    std::memset(record, 0, sizeof *record);
    return 0;
  }
  LangParseContext context;
  auto feed = [&](LangParseContext&, yyscan_t scanner) {
    yyset_in(stream, scanner);
    yy_switch_to_buffer(yy_create_buffer(stream, kLangStreamBufferSize, scanner), scanner);
    yyset_lineno(1, scanner);
  };
  return ParseWith(context, Publish::kDefaultPort, feed, source, status, cmdList, cmdConfig, record,
                   readError);
}

}  // namespace QrelFirewall

// Every reduction writes one member of its value (mostly a pointer) and then
// copies the whole entry: an entry wider than that store makes the copy wait
// for the store to retire instead of reading it forwarded.  Keep it one word.
static_assert(sizeof(YYSTYPE) <= 8, "stack entries must stay one word");
