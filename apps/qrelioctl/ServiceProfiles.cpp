// createprofile, destroyprofile: the service profile of a filter, sent as one
// 292-byte record.
#include "Commands.h"
#include "DeviceAccess.h"
#include "Options.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWServiceRecords.h"

using namespace QrelFirewall::ServiceRequest;

namespace Qrelioctl {

namespace {

const char kCreateProfileUsage[] =
    "Create a service profile for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -p <string> : service profile id\n"
    "    -i <string> : service instance id\n"
    "    -v <string> : vendor template id\n"
    "    -t <string> : vendor provided template id\n"
    "    -h          : this help message\n";

const char kDestroyProfileUsage[] =
    "Destroy a service profile for a filter.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

// The record's text fields, one option each; given[] follows this order.
struct TextField {
  // The width is that of the field in the record; the longest accepted text is one byte shorter.
  // tooLong is a format that takes the rejected text.
  char option;
  size_t offset, width;
  const char* tooLong;
};

// These values index both kFields and given[], so a new field needs its enumerator and its table
// row at the same position. kFieldCount must stay last, as it sizes both arrays.
enum Field { kProfileId, kInstanceId, kFilterName, kVendorTemplate, kVendorProvided, kFieldCount };

const TextField kFields[kFieldCount] = {
    {'p', ProfileRecord::kId, ProfileRecord::kIdWidth, "ERROR: invalid profile id %s\n"},
    {'i', ProfileRecord::kInstance, ProfileRecord::kInstanceWidth,
     "ERROR: invalid instance id %s\n"},
    {'f', ProfileRecord::kFilter, ProfileRecord::kFilterWidth, "ERROR: invalid filter name %s\n"},
    {'v', ProfileRecord::kVendorTemplate, ProfileRecord::kTemplateWidth,
     "ERROR: invalid vendor template id %s\n"},
    {'t', ProfileRecord::kVendorProvided, ProfileRecord::kTemplateWidth,
     "ERROR: invalid vendor provided template id %s\n"},
};

// Runs both commands: the options fill the record through kFields, and the request code decides
// which of them must be present.
int CreateOrDestroyProfile(const Command& row, int argc, char** argv, FirewallRequest request) {
  const bool create = request == kReqCreateProfile;
  OptionLoop options(row, argc, argv);
  // Zeroed, so fields without an option are sent empty.
  uint8_t rec[ProfileRecord::kSize] = {};
  bool given[kFieldCount] = {};
  const auto status = options.run([&](int option, const char* value) {
    // Finds the row by its option letter. A letter without a row falls out of the loop and is
    // refused.
    for (size_t n = 0; n < kFieldCount; ++n) {
      const TextField& f = kFields[n];
      if (f.option != option) continue;
      // Width minus one keeps room for a terminating zero: a field of 64 bytes would accept 63
      // characters. The same limit goes to putText, so nothing accepted here is cut there.
      if (!AcceptText(value, f.width - 1, f.tooLong)) return OptionVerdict::Failed;
      ByteOrder::LE::putText(rec, f.offset, f.width, value, f.width - 1);
      // Marks the field as present even for an empty text; the check after parsing looks at these
      // marks, not at the record.
      given[n] = true;
      return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (status) return *status;
  // Destroy names the filter alone.
  const bool complete = create ? given[kInstanceId] && given[kProfileId] && given[kFilterName]
                               : given[kFilterName] && !given[kInstanceId] && !given[kProfileId];
  // With -f alone destroy passes and create is refused; with -f and -p both are refused, create
  // for want of -i and destroy because of -p. The vendor templates are optional for create.
  if (!complete) return options.refuse();

  SendOnlyRequest(request, rec, ProfileRecord::kSize);
  return 0;
}

}  // namespace

// Both rows share the function and the option string; the difference in required options comes
// from the request code.
constinit const Command kCreateProfileRow = {
    .name = "createprofile",
    .help = "create a service profile",
    .usage = kCreateProfileUsage,
    .optstring = "hp:i:f:v:t:",
    .kind = RequestCommand{.run = CreateOrDestroyProfile, .request = kReqCreateProfile},
};
constinit const Command kDestroyProfileRow = {
    .name = "destroyprofile",
    .help = "destroy a service profile",
    .usage = kDestroyProfileUsage,
    .optstring = "hp:i:f:v:t:",
    .kind = RequestCommand{.run = CreateOrDestroyProfile, .request = kReqDestroyProfile},
};

}  // namespace Qrelioctl
