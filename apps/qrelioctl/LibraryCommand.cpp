/*
 * Carries a handler from its options to an open library handle and back to the close. Options fill
 * the filter name, agent, port and log level; requireFilter then checks that -f was seen, and
 * openLibrary obtains the handle that the destructor gives to FW_Exit. The handle is null until
 * then, so a handler that stops at its options closes nothing.
 */
#include "LibraryCommand.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "FilterOption.h"
#include "FirewallLib.h"

namespace Qrelioctl {

LibraryCommand::LibraryCommand() {
  std::strcpy(agent_, kDefaultAgent);
  port_.clear();
}

LibraryCommand::~LibraryCommand() {
  if (lib_ != nullptr) FW_Exit(lib_);
}

std::optional<OptionVerdict> LibraryCommand::take(int option, const char* value) {
  switch (option) {
    case 'f':
      return takeFilter(value);
  }
  return logLevel_.take(option, value);
}

OptionVerdict LibraryCommand::takeFilter(const char* name) {
  // Marked given before the lookup, as the handlers have always done.
  if (std::strlen(name) < kFilterNameWidth) hasFilter_ = true;
  return TakeFilterOption(name, filter_, agent_, &port_);
}

std::optional<int> LibraryCommand::takeOnlyLibraryOptions(OptionLoop& options) {
  return options.run([&](int option, const char* value) {
    return take(option, value).value_or(OptionVerdict::Refused);
  });
}

std::optional<int> LibraryCommand::requireFilter(const OptionLoop& options,
                                                 const char* missing) const {
  if (hasFilter_) return std::nullopt;
  std::fprintf(stderr, "%s", missing);
  return options.refuse();
}

int LibraryCommand::runPrinted(const std::function<bool()>& query) {
  announceVerbose();
  // Scoped to this call, so the printer outlives the query and is removed on either return.
  ScopedLibPrinting printing;
  repeatVerbose();
  if (!openLibrary()) return 1;
  return query() ? 0 : 1;
}

void LibraryCommand::announceVerbose() {
  if (logLevel_.verbose == 0) return;
  std::printf("verbose level : %d\n", logLevel_.verbose);
  std::printf("portsift agent: %s\n", port_.agent().c_str());
  FW_SetVerboseLevel(logLevel_.component, static_cast<uint32_t>(logLevel_.verbose));
}

void LibraryCommand::repeatVerbose() {
  logLevel_.announce();
}

FWStatus_t LibraryCommand::replaceLibrary(FWLibHandle_t replacement) {
  // The member is swapped before the old handle is closed, so the destructor later closes only the
  // replacement.
  const FWLibHandle_t old = std::exchange(lib_, replacement);
  return old != nullptr ? FW_Exit(old) : FW_STATUS_OK;
}

bool LibraryCommand::openLibrary() {
  return OpenFirewallLib(&lib_) == 0;
}

}  // namespace Qrelioctl
