#include "LibraryCommand.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "FilterOption.h"
#include "FirewallLib.h"
#include "NumberOption.h"
#include "qrelfw/FWTextUtil.h"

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
    case 'v':
      return AddVerboseLevel(value, &verbose_) ? OptionVerdict::Taken : OptionVerdict::Refused;
    case 'm':
      if (QrelFirewall::string2logcomponent(value, &component_)) return OptionVerdict::Taken;
      std::fprintf(stderr, "ERROR: bad component id %s\n", value);
      return OptionVerdict::Failed;
  }
  return std::nullopt;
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
  ScopedLibPrinting printing;
  repeatVerbose();
  if (!openLibrary()) return 1;
  return query() ? 0 : 1;
}

void LibraryCommand::announceVerbose() {
  if (verbose_ == 0) return;
  std::printf("verbose level : %d\n", verbose_);
  std::printf("portsift agent: %s\n", port_.agent().c_str());
  FW_SetVerboseLevel(component_, static_cast<uint32_t>(verbose_));
}

void LibraryCommand::repeatVerbose() {
  if (verbose_ == 0) return;
  std::printf("verbose level : %d\n", verbose_);
  FW_SetVerboseLevel(component_, static_cast<uint32_t>(verbose_));
}

FWStatus_t LibraryCommand::replaceLibrary(FWLibHandle_t replacement) {
  const FWLibHandle_t old = std::exchange(lib_, replacement);
  return old != nullptr ? FW_Exit(old) : FW_STATUS_OK;
}

bool LibraryCommand::openLibrary() {
  return OpenFirewallLib(&lib_) == 0;
}

}  // namespace Qrelioctl
