// A normalised profile set: the profile ids of a ServiceProfileSet and the
// switch ports of its first profile's binding.
#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <string>
#include <vector>

#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWLib.h"
#include "service/TarnStatus.h"

namespace QrelTarn {

class CQrelTarnProtoBuf;

class CQrelTarnSpSetPB {
 public:
  CQrelTarnSpSetPB(const tarn::ServiceProfileSet& set, CQrelTarnProtoBuf* store);
  // One record of the profile-set file; throws CInvalidInputDataException.
  CQrelTarnSpSetPB(google::protobuf::io::CodedInputStream* input, CQrelTarnProtoBuf* store);

  TarnStatus serialize(google::protobuf::io::CodedOutputStream* output) const;
  // The profile ids the store does not hold, in the set's order.
  std::vector<std::string> unknownProfiles() const;
  // Takes a profile out of the set, as if it had never named it.
  void dropProfile(const std::string& profileId);
  void dump(fw_pretty_printing_t fn, void* ctx) const;
  const tarn::ServiceProfileSetNormalized& message() const { return mSet; }

 private:
  tarn::ServiceProfileSetNormalized mSet;
  CQrelTarnProtoBuf* mStore;
};

}  // namespace QrelTarn
