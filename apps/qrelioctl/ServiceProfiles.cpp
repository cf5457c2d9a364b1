// createprofile, destroyprofile: the service profile of a filter, sent as one
// 292-byte record.
#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "DeviceAccess.h"
#include "Options.h"
#include "ServiceRecords.h"
#include "byteorder/ByteOrder.h"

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

enum class ProfileMode { Create, Destroy };

struct TextField {
  char option;
  size_t offset, width;
  const char* tooLong;
};

const TextField kFields[] = {
    {'p', ProfileRecord::kId, ProfileRecord::kIdWidth, "ERROR: invalid profile id %s\n"},
    {'i', ProfileRecord::kInstance, ProfileRecord::kInstanceWidth,
     "ERROR: invalid instance id %s\n"},
    {'f', ProfileRecord::kFilter, ProfileRecord::kFilterWidth, "ERROR: invalid filter name %s\n"},
    {'v', ProfileRecord::kVendorTemplate, ProfileRecord::kTemplateWidth,
     "ERROR: invalid vendor template id %s\n"},
    {'t', ProfileRecord::kVendorProvided, ProfileRecord::kTemplateWidth,
     "ERROR: invalid vendor provided template id %s\n"},
};

const TextField* fieldOf(int option) {
  for (const TextField& f : kFields) {
    if (f.option == option) return &f;
  }
  return nullptr;
}

int CreateOrDestroyProfile(int argc, char** argv, ProfileMode mode) {
  const CommandUsage usage(mode == ProfileMode::Create ? kCreateProfileUsage : kDestroyProfileUsage,
                           argv);
  uint8_t rec[ProfileRecord::kSize] = {};
  bool given[128] = {};
  ResetOptionParsing();
  int c;
  while ((c = getopt(argc, argv, "hp:i:f:v:t:")) != -1) {
    if (c == 'h') {
      usage.print();
      return 0;
    }
    const TextField* f = fieldOf(c);
    if (f == nullptr) {
      usage.print();
      return 1;
    }
    if (std::strlen(optarg) > f->width - 1) {
      std::fprintf(stderr, f->tooLong, optarg);
      return 1;
    }
    ByteOrder::LE::putText(rec, f->offset, f->width, optarg, f->width - 1);
    given[static_cast<unsigned char>(c)] = true;
  }
  const bool ok = mode == ProfileMode::Create ? given[static_cast<unsigned char>('i')] &&
                                                    given[static_cast<unsigned char>('p')] &&
                                                    given[static_cast<unsigned char>('f')]
                                              : given[static_cast<unsigned char>('f')] &&
                                                    !given[static_cast<unsigned char>('i')] &&
                                                    !given[static_cast<unsigned char>('p')];
  if (!ok) {
    usage.print();
    return 1;
  }
  const unsigned request = mode == ProfileMode::Create ? kReqCreateProfile : kReqDestroyProfile;
  int fd = OpenDevice(kFirewallDevice);
  FWIoctlHeader_t header(request, ProfileRecord::kSize, rec);
  SendIoctl(fd, request, &header);
  CloseDevice(fd);
  return 0;
}

}  // namespace

int CreateProfile(int argc, char** argv) {
  return CreateOrDestroyProfile(argc, argv, ProfileMode::Create);
}

int DestroyProfile(int argc, char** argv) {
  return CreateOrDestroyProfile(argc, argv, ProfileMode::Destroy);
}

}  // namespace Qrelioctl
