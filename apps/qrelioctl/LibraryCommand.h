// What every handler that works through the firewall library shares: the
// -f, -v and -m options, the verbose lines, and the library handle from
// opening to FW_Exit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "FilterLookup.h"
#include "LogLevelOptions.h"
#include "Options.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

class LibraryCommand {
 public:
  LibraryCommand();
  ~LibraryCommand();
  LibraryCommand(const LibraryCommand&) = delete;
  LibraryCommand& operator=(const LibraryCommand&) = delete;

  // -f looks the filter up at once (a later -f repeats it); -v adds to the
  // verbose level; -m picks the log component.  Nothing for other options.
  std::optional<OptionVerdict> take(int option, const char* value);

  // The option loop of the handlers that take only -f, -v and -m: the
  // handler's exit status when the options end it early, else nothing.
  std::optional<int> takeOnlyLibraryOptions(OptionLoop& options);

  bool hasFilter() const { return hasFilter_; }
  // After the options: when -f was not given, `missing` and the usage, and
  // the handler's exit status; nothing when it was.
  std::optional<int> requireFilter(const OptionLoop& options, const char* missing) const;
  const char* filterName() const { return filter_; }

  // After the options: the verbose lines and level when asked for, then the
  // library.  False when it does not open (its error is printed).
  bool open() {
    announceVerbose();
    return openLibrary();
  }

  // The two halves of open(), for the handlers that order them otherwise.
  // The verbose lines and level, when a level was asked for.
  void announceVerbose();
  // The level line again and the level set again, as the printing getters
  // have always done.
  void repeatVerbose();
  bool openLibrary();

  // The getters whose answer the library prints: the verbose lines (the
  // level line twice), the printer installed from before the library opens
  // until `query` returns.  1 when the library does not open or `query`
  // fails (it prints its own error), else 0.
  int runPrinted(const std::function<bool()>& query);

  int verboseLevel() const { return logLevel_.verbose; }

  FWLibHandle_t lib() const { return lib_; }
  // Closes the current handle and keeps `replacement` in its place, even
  // when the close fails; the close's status.
  FWStatus_t replaceLibrary(FWLibHandle_t replacement);
  pyx_port_t* port() { return &port_; }

 private:
  OptionVerdict takeFilter(const char* name);

  char filter_[100] = {};
  char agent_[100] = {};
  bool hasFilter_ = false;
  pyx_port_t port_;
  LogLevelOptions logLevel_;
  FWLibHandle_t lib_ = nullptr;
};

// The message of the handlers that need -f and were not given it; some
// have always given it without the period.
inline constexpr const char* kFilterMissing = "ERROR: filter is missing.\n";
inline constexpr const char* kFilterMissingNoPeriod = "ERROR: filter is missing\n";

// The long options of the handlers that take only -h, -v and -f that way.
inline constexpr option kFilterLongOptions[] = {{"help", no_argument, nullptr, 'h'},
                                                {"verbose", optional_argument, nullptr, 'v'},
                                                {"filter", required_argument, nullptr, 'f'},
                                                {nullptr, 0, nullptr, 0}};

// The filter options and --timeout, shared by gettimeout and settimeout.
inline constexpr option kTimeoutLongOptions[] = {{"help", no_argument, nullptr, 'h'},
                                                 {"verbose", optional_argument, nullptr, 'v'},
                                                 {"filter", required_argument, nullptr, 'f'},
                                                 {"timeout", required_argument, nullptr, 't'},
                                                 {nullptr, 0, nullptr, 0}};

}  // namespace Qrelioctl
