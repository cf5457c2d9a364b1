// Rule command text, as a user or a file gives it, through the scanner and
// the parser: every input is accepted or refused with a status, never a
// crash or a leak, and an accepted list renders every command it holds.
// The same bytes read from a stream give the same outcome, also when a
// token before them outgrew the stream's buffer; and the same bytes read with
// the quick path for rule statements off give the same commands, to the
// byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzQuiet.h"
#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdHeader.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "lang/LangQuickRule.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;

namespace {

struct Outcome {
  int result = -1;
  FWStatus_t status = 0;
  FWParseError_t record{};
  size_t commands = 0;
  std::string rendered;  // every command's text and message
  bool thrown = false;
};

// Parses through `parse`, checks what a parse promises, frees what it made.
template <typename Parse>
Outcome run(Parse&& parse) {
  Outcome outcome;
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  try {
    outcome.result = parse(&outcome.status, &list, &config, &outcome.record);
  } catch (const CQrelFWException&) {
    // A refusal the parser lets out to its caller: the stack is already clean.
    outcome.thrown = true;
  }
  if (outcome.result == 0) {
    if (list == nullptr) __builtin_trap();
    for (size_t i = 0; i < list->size(); ++i) {
      const CQrelFWCmd* command = list->at(i);
      outcome.rendered += command->toString();
      std::string bytes(command->getMsgSize() + FWCmdHeader_t::kSize, '\0');
      uint32_t written = 0;
      if (command->toMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), &written))
        outcome.rendered += bytes.substr(0, written);
    }
    outcome.commands = list->size();
  } else if (list != nullptr || config != nullptr || (outcome.result > 0 && outcome.status == 0)) {
    __builtin_trap();
  }
  delete list;
  delete config;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = FuzzQuiet::silence();
  (void)quiet;
  const char* text = reinterpret_cast<const char*>(data);
  const Outcome inMemory = run([&](FWStatus_t* status, CQrelFWCmdList** list,
                                   CQrelFWCmdConfig** config, FWParseError_t* record) {
    return LangParseBytes(text, size, "<fuzz>", status, list, config, record);
  });
  if (size == 0) return 0;
  LangSetQuickRules(false);
  const Outcome grammarOnly = run([&](FWStatus_t* status, CQrelFWCmdList** list,
                                      CQrelFWCmdConfig** config, FWParseError_t* record) {
    return LangParseBytes(text, size, "<fuzz>", status, list, config, record);
  });
  LangSetQuickRules(true);
  if (inMemory.result != grammarOnly.result || inMemory.status != grammarOnly.status ||
      inMemory.thrown != grammarOnly.thrown || inMemory.rendered != grammarOnly.rendered ||
      inMemory.record.status != grammarOnly.record.status ||
      std::strcmp(inMemory.record.message, grammarOnly.record.message) != 0)
    __builtin_trap();
  // Read from a stream, and from one whose first token (blanks, skipped) is
  // longer than the stream's buffer, so the rest comes through a grown one.
  const std::string padded = std::string(20000, ' ') + std::string(text, size);
  for (const std::string& input : {std::string(text, size), padded}) {
    FILE* stream = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    if (stream == nullptr) return 0;
    const Outcome streamed = run([&](FWStatus_t* status, CQrelFWCmdList** list,
                                     CQrelFWCmdConfig** config, FWParseError_t* record) {
      int readError = 0;
      return LangParseStream(stream, "<fuzz>", status, list, config, record, &readError);
    });
    std::fclose(stream);
    if (inMemory.result != streamed.result || inMemory.status != streamed.status ||
        inMemory.thrown != streamed.thrown || inMemory.commands != streamed.commands ||
        inMemory.record.status != streamed.record.status ||
        std::strcmp(inMemory.record.message, streamed.record.message) != 0)
      __builtin_trap();
  }
  return 0;
}
