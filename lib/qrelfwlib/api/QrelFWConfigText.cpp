// The rule-text entry points: the parser's text in, a command list (and,
// for a config clause, a new handle) out.
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "qrelfw/FWConfigText.h"
#include "support/QrelFWEntryPoint.h"
#include "support/QrelFWPrettyPrinting.h"
#include "support/QrelFWReentry.h"

namespace QrelFirewall {

// What an FWFileHandle_t points to: the sole owner of one parsed command list. Load makes it, and
// FW_FreeConfigFile deletes it together with the list.
class fwfilehandle_ {
 public:
  explicit fwfilehandle_(std::unique_ptr<CQrelFWCmdList> list) : mList(std::move(list)) {}
  CQrelFWCmdList& list() { return *mList; }

 private:
  std::unique_ptr<CQrelFWCmdList> mList;
};

namespace {

template <typename... Args>
void Debug(const char* format, Args... args) {
  if (LogLevel(FW_LOG_API) <= 0) return;
  // The prefix has a %s of its own, so the log name must come before args in the call below:
  // "failed to open file %s - %d" ends up taking the log name, the path and the error number.
  const std::string line = std::string("[DEBUG(%s)] ") + format;
  Log(LOG_DEBUG, line.c_str(), LogName(FW_LOG_API), args...);
}

// What the parser made and nobody took goes with a debug line each.
template <typename T>
struct Leftover {
  T* object = nullptr;
  ~Leftover() {
    if (object == nullptr) return;
    Debug("delete cmd list/config\n");
    delete object;
  }
  T* release() { return std::exchange(object, nullptr); }
  // Moves the object into a second Leftover, whose destructor logs and deletes it on return. This
  // one is empty by then, so its own destructor does nothing later.
  void reset() {
    Leftover gone;
    gone.object = release();
  }
};

// The wording of the debug lines differs for text from options and from files.
struct Wording {
  const char* failedToParse;
  const char* loadingChannel;
  const char* failedToLoadChannel;
  const char* obtained;
};

constexpr Wording kStringWording = {
    "failed to parse config string.\n",
    "loading new IO channel.\n",
    "failed to load new IO channel: %d.\n",
    "obtained config handle.\n",
};
constexpr Wording kFileWording = {
    "failed to parse config file.\n",
    "loading new IO channel from config file.\n",
    "failed to load new IO channel from config file: %d.\n",
    "obtained config file handle.\n",
};

// Parses with `parse` (list and configuration out; -1 for a read error, whose
// status and line it gave), then opens the channel a config clause names and
// hands out the list.
template <typename Parse>
FWStatus_t Load(Parse&& parse, const Wording& wording, FWLibHandle_t* lib, FWFileHandle_t* cmds) {
  FWStatus_t status = FW_STATUS_OK;
  Leftover<CQrelFWCmdList> list;
  Leftover<CQrelFWCmdConfig> config;
  int result = 0;
  try {
    // The parser writes straight into the two Leftovers, so what it had made is deleted on each
    // early return below, and also when it throws.
    result = parse(&status, &list.object, &config.object);
  } catch (const std::bad_alloc&) {
    return FW_STATUS_OUT_OF_MEMORY;
  }
  if (result < 0) return status;
  // A status set by the parser wins over its result code. With the status still FW_STATUS_OK, a
  // result of 2 becomes FW_STATUS_OUT_OF_MEMORY and another, such as 1, FW_STATUS_PARSING_ERROR.
  if (result != 0) {
    Debug(wording.failedToParse);
    if (status != FW_STATUS_OK) return status;
    return result == 2 ? FW_STATUS_OUT_OF_MEMORY : FW_STATUS_PARSING_ERROR;
  }
  if (config.object != nullptr) {
    Debug(wording.loadingChannel);
    // The new handle stays in a local until the load has succeeded, so a failure, or a text
    // without a config clause, leaves *lib as the caller set it.
    FWLibHandle_t opened = nullptr;
    const FWStatus_t loaded = config.object->loadIOChannel(&opened);
    // The configuration has served once the channel was tried.
    config.reset();
    if (loaded != FW_STATUS_OK) {
      Debug(wording.failedToLoadChannel, static_cast<int>(loaded));
      return loaded;
    }
    *lib = opened;
  }
  // A parse that yields no list is still a success, and *cmds is not written here.
  if (list.object == nullptr) return FW_STATUS_OK;
  Debug(wording.obtained);
  *cmds = new fwfilehandle_(std::unique_ptr<CQrelFWCmdList>(list.release()));
  return FW_STATUS_OK;
}

FWStatus_t LoadText(const char* text, FWLibHandle_t* lib, FWFileHandle_t* cmds) {
  FWParseError_t record;
  auto parse = [&](FWStatus_t* status, CQrelFWCmdList** list, CQrelFWCmdConfig** config) {
    return LangParseText(text, "<cmd>", status, list, config, &record);
  };
  return Load(parse, kStringWording, lib, cmds);
}

// The stream is the scanner's input: read as the parse goes, never whole.
FWStatus_t LoadStream(FILE* stream, const char* name, FWLibHandle_t* lib, FWFileHandle_t* cmds) {
  FWParseError_t record;
  int readError = 0;
  auto parse = [&](FWStatus_t* status, CQrelFWCmdList** list, CQrelFWCmdConfig** config) {
    const int result = LangParseStream(stream, name, status, list, config, &record, &readError);
    // A read error outranks the parse result: even a 0 is turned into -1, since the text may have
    // been cut short. Load then returns the status set here, and its Leftovers delete a list
    // already made.
    if (readError == 0) return result;
    Debug("failed to read config file %s - %d\n", name, readError);
    *status = FW_STATUS_CANNOT_LOAD_FILE;
    return -1;
  };
  return Load(parse, kFileWording, lib, cmds);
}

}  // namespace

}  // namespace QrelFirewall

using namespace QrelFirewall;

FWStatus_t FW_LoadConfigString(const char* text, FWLibHandle_t* lib, FWFileHandle_t* cmds) {
  return RunPlainEntryPoint("FW_LoadConfigString", [&]() -> FWStatus_t {
    if (text == nullptr || lib == nullptr || cmds == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    return LoadText(text, lib, cmds);
  });
}

// The const on stream holds only in the signature: parsing reads from it and moves its position.
// This function does not close it.
FWStatus_t FW_LoadConfigFile2(const FILE* stream, const char* name, FWLibHandle_t* lib,
                              FWFileHandle_t* cmds) {
  return RunPlainEntryPoint("FW_LoadConfigFile2", [&]() -> FWStatus_t {
    if (stream == nullptr || name == nullptr || lib == nullptr || cmds == nullptr)
      return FW_STATUS_INVALID_ARGUMENT;
    *cmds = nullptr;
    return LoadStream(const_cast<FILE*>(stream), name, lib, cmds);
  });
}

FWStatus_t FW_LoadConfigFile(const char* path, FWLibHandle_t* lib, FWFileHandle_t* cmds) {
  return RunPlainEntryPoint("FW_LoadConfigFile", [&]() -> FWStatus_t {
    if (path == nullptr || lib == nullptr || cmds == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    *cmds = nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), std::fclose);
    if (!file) {
      // errno is evaluated as an argument, before Debug does any work that could change it.
      Debug("failed to open file %s - %d\n", path, errno);
      return FW_STATUS_CANNOT_LOAD_FILE;
    }
    Debug("opened config file %s\n", path);
    // The file stays open during this call and is closed when the lambda returns, whatever the
    // status.
    return FW_LoadConfigFile2(file.get(), path, lib, cmds);
  });
}

FWStatus_t FW_EvaluateConfigFile(FWLibHandle_t lib, FWFileHandle_t cmds, pyx_port_t* port,
                                 uint32_t param) {
  return RunPlainEntryPoint("FW_EvaluateConfigFile", [&]() -> FWStatus_t {
    // The library handle is tested before the list, so with both null the caller gets
    // FW_STATUS_INVALID_LIB_HANDLE.
    if (lib == nullptr) return FW_STATUS_INVALID_LIB_HANDLE;
    if (cmds == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    if (PrettyPrintingRunning()) return RefuseReentry("FW_EvaluateConfigFile");
    // The handle keeps its list after the run, so the caller still has to free it with
    // FW_FreeConfigFile.
    return cmds->list().eval(lib, port, param);
  });
}

FWStatus_t FW_FreeConfigFile(FWFileHandle_t cmds) {
  return RunPlainEntryPoint("FW_FreeConfigFile", [&]() -> FWStatus_t {
    if (cmds == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    Debug("deleting config file handle.\n");
    delete cmds;
    return FW_STATUS_OK;
  });
}
