// Rule command text, as a user or a file gives it, through the scanner and
// the parser: every input is accepted or refused with a status, never a
// crash or a leak, and an accepted list renders every command it holds.
#include <cstddef>
#include <cstdint>

#include "FuzzQuiet.h"
#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = FuzzQuiet::silence();
  (void)quiet;
  FWParseError_t record{};
  FWStatus_t status = 0;
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  int result = -1;
  try {
    result = LangParseBytes(reinterpret_cast<const char*>(data), size, "<fuzz>", &status, &list,
                            &config, &record);
  } catch (const CQrelFWException&) {
    // A refusal the parser lets out to its caller: the stack is already clean.
  }
  if (result == 0) {
    if (list == nullptr) __builtin_trap();
    for (size_t i = 0; i < list->size(); ++i) (void)list->at(i)->toString();
  } else if (list != nullptr || config != nullptr || (result > 0 && status == 0)) {
    __builtin_trap();
  }
  delete list;
  delete config;
  return 0;
}
