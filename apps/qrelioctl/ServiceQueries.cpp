// getinstances, getprofiles: the service instances and profiles the firewall
// module holds.
#include "Commands.h"
#include "Options.h"
#include "Printers.h"
#include "RecordQuery.h"
#include "qrelfw/FWServiceRecords.h"

using namespace QrelFirewall::ServiceRequest;

namespace Qrelioctl {

namespace {

const char kGetInstancesUsage[] =
    "Get service instances.\n\n"
    "Usage: %s %s <options>\n"
    "    -i <string> : service instance id\n"
    "    -h          : this help message\n";

const char kGetProfilesUsage[] =
    "Get service profiles.\n\n"
    "Usage: %s %s <options>\n"
    "    -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -h          : this help message\n";

// Initialized by position, so the values must keep the order of RecordQuery's members; two swapped
// values of one type would still compile. The first group describes the query sent,
// InstanceRecord::kSize the size of one returned record, and the rest how results and errors are
// printed.
const RecordQuery kInstances = {kReqCountInstances,
                                kReqGetInstances,
                                InstanceQuery::kSize,
                                InstanceQuery::kIdWidth,
                                InstanceQuery::kCount,
                                InstanceQuery::kLength,
                                InstanceQuery::kBuffer,
                                InstanceRecord::kSize,
                                PrintServiceInstance,
                                "Num instances = %u\n\n",
                                "ERROR: no memory for %u instances: %s\n",
                                "ERROR: no service instance %s\n"};

// The same shape as kInstances, but the key is a filter name rather than the id of the record
// itself, as the width and the last message show.
const RecordQuery kProfiles = {kReqCountProfiles,
                               kReqGetProfiles,
                               ProfileQuery::kSize,
                               ProfileQuery::kFilterWidth,
                               ProfileQuery::kCount,
                               ProfileQuery::kLength,
                               ProfileQuery::kBuffer,
                               ProfileRecord::kSize,
                               PrintServiceProfile,
                               "Num profiles = %u\n\n",
                               "ERROR: no memory for %u profiles: %s\n",
                               "ERROR: no service profile for filter %s\n"};

// One option naming the record; its error when the text is too long.
int GetRecords(const Command& row, int argc, char** argv, size_t maxLength, const char* tooLong,
               const RecordQuery& query) {
  // Both commands come through here; they differ in the length limit, the error text and the query
  // description they pass in.
  OptionLoop options(row, argc, argv);
  // Stays null when no option is given, and RunRecordQuery then gets null instead of a name.
  const char* key = nullptr;
  // The option letter is ignored because each command row has a single option with a value, -i or
  // -f. Adding a second one to a row would need a switch here.
  const auto status = options.run([&](int /*option*/, const char* value) {
    if (!AcceptText(value, maxLength, tooLong)) return OptionVerdict::Failed;
    // Keeps the pointer without copying, so the text must outlive the query; a repeated option
    // replaces the earlier one.
    key = value;
    return OptionVerdict::Taken;
  });
  if (status) return *status;
  return RunRecordQuery(query, key);
}

int GetInstances(const Command& row, int argc, char** argv) {
  // One less than the field width, leaving a byte for the terminating zero. The limit must come
  // from the same query layout that kInstances names.
  return GetRecords(row, argc, argv, InstanceQuery::kIdWidth - 1, "ERROR: invalid instance id %s\n",
                    kInstances);
}

int GetProfiles(const Command& row, int argc, char** argv) {
  // The limit is taken from the filter field of the query, which kProfiles also uses.
  return GetRecords(row, argc, argv, ProfileQuery::kFilterWidth - 1,
                    "ERROR: invalid filter name %s\n", kProfiles);
}

}  // namespace

// The kind is a plain function here, without a request code: the codes are in the RecordQuery
// tables.
constinit const Command kGetInstancesRow = {
    .name = "getinstances",
    .help = "get a service instance",
    .usage = kGetInstancesUsage,
    .optstring = "hi:",
    .kind = GetInstances,
};
constinit const Command kGetProfilesRow = {
    .name = "getprofiles",
    .help = "get a service profile",
    .usage = kGetProfilesUsage,
    .optstring = "hf:",
    .kind = GetProfiles,
};

}  // namespace Qrelioctl
