/*
 * Builds a normalised profile set from a full ServiceProfileSet or reads one back from a stream,
 * then saves, prints and edits that one message. The store is consulted only by unknownProfiles,
 * whose result names ids that dropProfile can take out; neither changes the store. The store
 * pointer is borrowed and must stay valid as long as unknownProfiles may be called.
 */
#include "service/QrelTarnSpSetPB.h"

#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"
#include "service/TarnLog.h"
#include "service/TarnNames.h"
#include "service/TarnParse.h"

namespace QrelTarn {

CQrelTarnSpSetPB::CQrelTarnSpSetPB(const tarn::ServiceProfileSet& set, CQrelTarnProtoBuf* store)
    : mStore(store) {
  // A value outside the enum is replaced by CREATE.
  mSet.set_action(tarn::ActionType_IsValid(set.action()) ? set.action() : tarn::CREATE);
  mSet.set_id(set.id());
  mSet.set_generationnumber(set.generationnumber());
  // Without this return, serviceprofiles(0) would index an empty list. Such a set keeps its
  // action, id and generation, but has no ports or profile ids.
  if (set.serviceprofiles().empty()) return;
  const tarn::ServiceProfileBinding& binding = set.serviceprofiles(0).binding();
  auto* ports = mSet.mutable_binding();
  for (const auto& port : binding.switchport()) *ports->add_switchport() = port;
  // Excluded ports are logged and not copied, so dump shows "Exclude Port: 0" for a set built
  // here.
  if (!binding.excludedswitchport().empty())
    Log(LOG_ERR, "[ERROR] Excluded switch ports in service profile not supported\n");
  for (const auto& profile : set.serviceprofiles()) mSet.add_profileids(profile.id());
}

CQrelTarnSpSetPB::CQrelTarnSpSetPB(google::protobuf::io::CodedInputStream* input,
                                   CQrelTarnProtoBuf* store)
    : mStore(store) {
  if (!ParseComplete(mSet, input))
    throw CInvalidInputDataException("Unable to parse Normalized Service Profile Set");
}

TarnStatus CQrelTarnSpSetPB::serialize(google::protobuf::io::CodedOutputStream* output) const {
  // Tested before anything is written, so an incomplete message leaves the stream untouched.
  if (!mSet.IsInitialized()) return TarnStatus::SaveFailed;
  // The length goes first because a protobuf message does not mark its own end; a 300-byte message
  // gets a two-byte prefix.
  output->WriteVarint32(static_cast<uint32_t>(mSet.ByteSizeLong()));
  if (!mSet.SerializeToCodedStream(output)) return TarnStatus::SaveFailed;
  return output->HadError() ? TarnStatus::SaveFailed : TarnStatus::Ok;
}

std::vector<std::string> CQrelTarnSpSetPB::unknownProfiles() const {
  std::vector<std::string> unknown;
  for (const auto& id : mSet.profileids()) {
    if (mStore->getProfile(id) == nullptr) unknown.push_back(id);
  }
  return unknown;
}

void CQrelTarnSpSetPB::dropProfile(const std::string& profileId) {
  auto* ids = mSet.mutable_profileids();
  // Erasing shifts later entries down, so going backwards keeps the unvisited indexes valid.
  // Duplicates go too: dropping A from A, B, A erases 2, then 0, and leaves B.
  for (int i = ids->size() - 1; i >= 0; --i) {
    if (ids->Get(i) == profileId) ids->erase(ids->begin() + i);
  }
}

namespace {

void DumpPorts(fw_pretty_printing_t fn, void* ctx, const char* head,
               const google::protobuf::RepeatedPtrField<tarn::SwitchPort>& ports) {
  // Here head is itself the format and must hold exactly one %u for the count.
  fn(ctx, head, static_cast<unsigned>(ports.size()));
  fn(ctx, "    {\n");
  for (const auto& port : ports) {
    std::string line;
    // The switch uuid wins over the name; with neither set, the port is shown by its vNIC uuid.
    if (port.has_switchuuid() || port.has_switchname()) {
      line = port.has_switchuuid() ? port.switchuuid() : port.switchname();
      if (port.has_portid()) line += std::to_string(port.portid());
    } else {
      line = port.vnicuuid();
    }
    fn(ctx, "      %s\n", line.c_str());
  }
  fn(ctx, "    }\n");
}

}  // namespace

void CQrelTarnSpSetPB::dump(fw_pretty_printing_t fn, void* ctx) const {
  fn(ctx, "Service profileset %s {\n", mSet.id().c_str());
  fn(ctx, "  Action Type   : %s\n", ActionTypeName(mSet.action()));
  fn(ctx, "  Generation    : %llu\n", static_cast<unsigned long long>(mSet.generationnumber()));
  fn(ctx, "  Profile Count : %u\n", static_cast<unsigned>(mSet.profileids_size()));
  for (const auto& id : mSet.profileids()) fn(ctx, "    Profile: %s\n", id.c_str());
  DumpPorts(fn, ctx, "    Include Port: %u\n", mSet.binding().switchport());
  DumpPorts(fn, ctx, "    Exclude Port: %u\n", mSet.binding().excludedswitchport());
  fn(ctx, "}\n");
}

}  // namespace QrelTarn
