/*
 * Turns service profile messages into profiles that hold at most one ruleset, and puts them on
 * filters and ports. An imported or updated profile has its rulesets converted into rule services
 * first, and its members are set once that has succeeded; a stored record is first cut down to one
 * ruleset by storedRuleSets(). applyToFilter() checks the ruleset, sends the profile and the
 * filter flags to the kernel and deploys the rules on the port, while configureFilter() goes
 * through a callback instead. mRuleSetLock is shared by all profiles and is held while rulesets
 * are read, replaced or deployed.
 */
#include "service/QrelTarnSpPB.h"

#include "byteorder/ByteOrder.h"
#include "locks/ScopedLock.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"
#include "service/TarnIoctl.h"
#include "service/TarnKernelRecords.h"
#include "service/TarnLog.h"
#include "service/TarnParse.h"
#include "service/TarnRuleDeployer.h"
#include "services/QrelFWRuleService.h"
#include "services/QrelFWRuleServiceCalls.h"

namespace QrelTarn {

// One lock for all profiles lets cleanupUnusedContainers() read many of them under a single
// acquisition, with no lock order between profiles to respect.
Locks::Mutex CQrelTarnSpPB::mRuleSetLock;

// A template because the imported and the stored message are different types with the same
// accessors for these fields. Priority, rulesets and profile sets are left to the callers, which
// treat them differently.
template <typename Message>
void CQrelTarnSpPB::copyCommon(const Message& profile) {
  mId = profile.id();
  mName = profile.name();
  mServiceInstanceId = profile.serviceinstanceid();
  mGenerationNumber = profile.generationnumber();
  // An absent vendor id is held as an empty string, and serialize() leaves empty ones out, so an
  // id that was present but empty comes back from storage as absent.
  mVendorTemplateId = profile.has_vendortemplateid() ? profile.vendortemplateid() : "";
  mVendorProvidedTemplateId =
      profile.has_vendorprovidedtemplateid() ? profile.vendorprovidedtemplateid() : "";
  // update() runs this on a profile that already has attributes; without the clear the new ones
  // would be added to the old.
  mAttributes.clear();
  for (const auto& attr : profile.serviceprofileattributes().attributes())
    mAttributes.emplace_back(attr.key(), attr.value());
}

// Runs when the last share of a rule service goes, which may be a port's share rather than the
// profile's.
void CQrelTarnSpPB::FreeRuleService::operator()(CQrelFWRuleService* service) const {
  QrelFirewall::FreeRuleService(service);
}

namespace {

// Each ruleset becomes the filter's root in turn, so a second one would
// silently replace the first: such a profile is refused whole.
bool tooManyRuleSets(const std::string& profileId, int count) {
  if (count < 2) return false;
  Log(LOG_ERR, "[ERROR] SP %s has %d rulesets: only one ruleset per profile can be applied\n",
      profileId.c_str(), count);
  return true;
}

}  // namespace

CQrelTarnSpPB::RuleSetMap CQrelTarnSpPB::convert(const std::vector<const tarn::RuleSet*>& ruleSets,
                                                 const std::string& profileId) {
  RuleSetMap converted;
  for (const tarn::RuleSet* ruleSet : ruleSets) {
    CQrelFWRuleService* service = nullptr;
    // A throw here also releases the services converted so far, because the local map owns them.
    if (QrelFirewall::NewRuleService(ruleSet, &service) != FW_STATUS_OK) {
      throw CInvalidInputDataException("Unable to import Ruleset config for rs:" + ruleSet->id() +
                                       " in SP:" + profileId);
    }
    // Keyed by ruleset id: a second ruleset with the same id would replace the first and free its
    // service. The entry starts as not stale, which takeUpdate() relies on.
    converted[ruleSet->id()] = RuleSetEntry{false, RuleServicePtr(service, FreeRuleService{})};
  }
  return converted;
}

CQrelTarnSpPB::ConvertedRuleSets CQrelTarnSpPB::convertRuleSets(
    const tarn::ServiceProfile& profile) {
  const int count = profile.rulesets_size();
  // Refused by count before any conversion, so a profile with two rulesets creates no rule service
  // at all.
  if (tooManyRuleSets(profile.id(), count)) {
    throw CInvalidInputDataException("Unable to import SP:" + profile.id() + " with " +
                                     std::to_string(count) + " rulesets");
  }
  // The pointers refer to rulesets inside `profile`, which outlives the conversion below.
  std::vector<const tarn::RuleSet*> ruleSets;
  for (const auto& ruleSet : profile.rulesets()) ruleSets.push_back(&ruleSet);
  return ConvertedRuleSets(convert(ruleSets, profile.id()));
}

// Earlier builds stored profiles with several rulesets and applied them in
// the stored order, each one replacing the one before as the filter's root:
// the last is the one that stayed applied, and the one kept.  A ruleset whose
// id leaves no room for its layer-2 name was never applied at all.
std::vector<const tarn::RuleSet*> CQrelTarnSpPB::storedRuleSets(
    const google::protobuf::RepeatedPtrField<tarn::RuleSet>& ruleSets,
    const std::string& profileId) {
  // The result points into `ruleSets`, so the message has to stay alive until the caller has
  // converted them.
  std::vector<const tarn::RuleSet*> kept;
  for (const auto& ruleSet : ruleSets) {
    // Over-long ids are taken out before the last ruleset is chosen: of A, B and an over-long C, C
    // goes first and B is the one kept. An id of exactly kMaxIdLength stays.
    if (ruleSet.id().size() <= CQrelFWRuleService::kMaxIdLength) {
      kept.push_back(&ruleSet);
      continue;
    }
    Log(LOG_WARNING, "[WARN] SP %s: dropping stored RS %s, whose id is too long to be applied\n",
        profileId.c_str(), ruleSet.id().c_str());
  }
  if (kept.size() < 2) return kept;
  std::string dropped;
  // Joins all but the last id with single spaces: for A, B and C the text is "A B", and C is
  // returned.
  for (size_t i = 0; i + 1 < kept.size(); ++i) dropped += (i ? " " : "") + kept[i]->id();
  Log(LOG_WARNING, "[WARN] SP %s was stored with %d rulesets: keeping RS %s, dropping RS %s\n",
      profileId.c_str(), static_cast<int>(kept.size()), kept.back()->id().c_str(), dropped.c_str());
  return {kept.back()};
}

// Called by the constructors after copyCommon(), since the log lines name mId. The services arrive
// converted, so nothing in here refuses a ruleset.
void CQrelTarnSpPB::takeRuleSets(RuleSetMap converted) {
  std::string ids;
  // Collected before the map is moved from. The space after each id keeps the text non-empty even
  // for a ruleset whose id is empty, so the "NO Rule sets" line below means there are none.
  for (const auto& [id, entry] : converted) ids += id + " ";
  {
    Locks::ScopedLock lock(mRuleSetLock);
    mRuleSets = std::move(converted);
  }
  if (!TarnDebugOn()) return;
  if (ids.empty()) {
    Log(LOG_DEBUG, "[DEBUG(%s)] SP: %s created with NO Rule sets\n", TarnLogName(), mId.c_str());
  } else {
    Log(LOG_DEBUG, "[DEBUG(%s)] SP: %s created with RS %s\n", TarnLogName(), mId.c_str(),
        ids.c_str());
  }
}

// The conversion is an argument of the delegated constructor, so when it throws no member has been
// set up and the destructor does not run.
CQrelTarnSpPB::CQrelTarnSpPB(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                             CQrelTarnProtoBuf* store)
    : CQrelTarnSpPB(profile, profileSetId, store, convertRuleSets(profile)) {}

CQrelTarnSpPB::CQrelTarnSpPB(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                             CQrelTarnProtoBuf* store, ConvertedRuleSets ruleSets)
    : mStore(store) {
  copyCommon(profile);
  // A priority of 0 is taken as 1, and any other value is kept as it is; takeUpdate() applies the
  // same rule.
  mPriority = profile.priority() != 0 ? profile.priority() : 1;
  takeRuleSets(std::move(ruleSets.mMap));
  mProfileSets.insert(profileSetId);
}

tarn::ServiceProfileNormalized CQrelTarnSpPB::parseRecord(
    google::protobuf::io::CodedInputStream* input) {
  tarn::ServiceProfileNormalized profile;
  // Parsing is finished before any constructor uses the message, so a bad record never yields a
  // half-filled profile.
  if (!ParseComplete(profile, input)) {
    throw CInvalidInputDataException("Parsing error due to invalid Normalized Service Profile PB");
  }
  return profile;
}

// The parsed message is a temporary that lives until the delegated constructor returns, long
// enough for the ruleset pointers taken from it.
CQrelTarnSpPB::CQrelTarnSpPB(google::protobuf::io::CodedInputStream* input,
                             CQrelTarnProtoBuf* store)
    : CQrelTarnSpPB(parseRecord(input), store) {}

// The stored record carries no profile set ids, so mProfileSets starts empty and is filled through
// addProfileSet() or a later update.
CQrelTarnSpPB::CQrelTarnSpPB(const tarn::ServiceProfileNormalized& profile,
                             CQrelTarnProtoBuf* store)
    : mStore(store) {
  copyCommon(profile);
  // Taken as stored, without the step from 0 to 1: serialize() writes mPriority, where imports
  // have that step behind them.
  mPriority = profile.priority();
  takeRuleSets(convert(storedRuleSets(profile.rulesets(), mId), mId));
}

// Cleared explicitly because the members are destroyed after this body, when the lock has already
// been released. What goes is the profile's share: a service that a port still runs lives on until
// the port lets go of it.
CQrelTarnSpPB::~CQrelTarnSpPB() {
  Locks::ScopedLock lock(mRuleSetLock);
  mRuleSets.clear();
}

TarnStatus CQrelTarnSpPB::update(const tarn::ServiceProfile& profile,
                                 const std::string& profileSetId) {
  // The new rulesets are converted before anything changes: a refused
  // update leaves the profile as it was.
  try {
    // The argument is evaluated before the inner update() is entered, so an exception from the
    // conversion reaches the handler with every member untouched.
    update(profile, profileSetId, convertRuleSets(profile));
  } catch (const CInvalidInputDataException& e) {
    Log(LOG_ERR, "[ERROR] %s\n", e.what());
    return TarnStatus::InvalidInput;
  }
  return TarnStatus::Ok;
}

void CQrelTarnSpPB::update(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                           ConvertedRuleSets ruleSets) {
  if (TarnDebugOn()) Log(LOG_DEBUG, "[DEBUG(%s)] Updating SP %s\n", TarnLogName(), mId.c_str());
  takeUpdate(profile, profileSetId, std::move(ruleSets.mMap));
}

void CQrelTarnSpPB::takeUpdate(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                               RuleSetMap converted) {
  // Copied because copyCommon() overwrites mServiceInstanceId with the message's value. The
  // profile stays with its first instance: a different one in the message draws a warning and is
  // put back below, while the rest of the update still applies.
  const std::string instance = mServiceInstanceId;
  if (profile.serviceinstanceid() != instance) {
    Log(LOG_WARNING, "[WARN] Cannot change instance name for SP from %s to %s\n", instance.c_str(),
        profile.serviceinstanceid().c_str());
  }
  copyCommon(profile);
  mServiceInstanceId = instance;
  mPriority = profile.priority() != 0 ? profile.priority() : 1;
  // Adds this set to those that already reach the profile; dropping one is left to
  // removeProfileSet().
  mProfileSets.insert(profileSetId);

  Locks::ScopedLock lock(mRuleSetLock);
  // Mark and sweep: all held rulesets are marked, those in the update replace their entry or join
  // as not stale, and what is still marked is erased. Holding A and receiving B leaves B alone;
  // receiving no ruleset leaves the profile with none.
  for (auto& [id, entry] : mRuleSets) entry.stale = true;
  for (auto& [id, fresh] : converted) {
    auto it = mRuleSets.find(id);
    if (it != mRuleSets.end()) {
      if (TarnDebugOn())
        Log(LOG_DEBUG, "[DEBUG(%s)] Updating existing ruleset %s\n", TarnLogName(), id.c_str());
      // Replaces the whole entry, which also clears the stale mark. The old service is freed here
      // unless a port still shares it.
      it->second = std::move(fresh);
    } else {
      mRuleSets[id] = std::move(fresh);
      if (!id.empty() && TarnDebugOn())
        Log(LOG_DEBUG, "[DEBUG(%s)] Added RS %s to SP %s\n", TarnLogName(), id.c_str(),
            mId.c_str());
    }
  }
  for (auto it = mRuleSets.begin(); it != mRuleSets.end();) {
    if (!it->second.stale) {
      ++it;
      continue;
    }
    Log(LOG_INFO, "[INFO] Deleting stale RS %s in SP %s\n", it->first.c_str(), mId.c_str());
    // erase() returns the next entry; advancing the erased iterator would be undefined.
    it = mRuleSets.erase(it);
  }
}

// Writes a varint length followed by the message, so that records can follow one another in a
// stream. Profile set ids are not part of the record.
TarnStatus CQrelTarnSpPB::serialize(google::protobuf::io::CodedOutputStream* output) const {
  tarn::ServiceProfileNormalized profile;
  profile.set_id(mId);
  profile.set_name(mName);
  profile.set_generationnumber(mGenerationNumber);
  profile.set_serviceinstanceid(mServiceInstanceId);
  if (!mAttributes.empty()) {
    auto* attrs = profile.mutable_serviceprofileattributes();
    for (const auto& [key, value] : mAttributes) {
      auto* attr = attrs->add_attributes();
      attr->set_key(key);
      attr->set_value(value);
    }
  }
  {
    // The lock covers just the reading of the rule services, not the writing to the stream. The
    // rulesets are rebuilt from those services because the profile keeps no copy of the imported
    // messages.
    Locks::ScopedLock lock(mRuleSetLock);
    for (const auto& [id, entry] : mRuleSets)
      QrelFirewall::GetRuleServiceRuleSet(entry.service.get(), profile.add_rulesets());
  }
  if (!mVendorTemplateId.empty()) profile.set_vendortemplateid(mVendorTemplateId);
  if (!mVendorProvidedTemplateId.empty())
    profile.set_vendorprovidedtemplateid(mVendorProvidedTemplateId);
  profile.set_priority(mPriority);
  // Checked before the length is written: a message lacking a required field must not leave a
  // length in the stream with no record behind it.
  if (!profile.IsInitialized()) return TarnStatus::SaveFailed;
  // For a record of 300 bytes the prefix is the two bytes AC 02.
  output->WriteVarint32(static_cast<uint32_t>(profile.ByteSizeLong()));
  if (!profile.SerializeToCodedStream(output)) return TarnStatus::SaveFailed;
  // WriteVarint32() returns nothing, so a failure while writing the length can be seen only
  // through the stream's error state.
  return output->HadError() ? TarnStatus::SaveFailed : TarnStatus::Ok;
}

std::vector<std::string> CQrelTarnSpPB::ruleSetIds() const {
  Locks::ScopedLock lock(mRuleSetLock);
  std::vector<std::string> ids;
  for (const auto& [id, entry] : mRuleSets) ids.push_back(id);
  return ids;
}

// Takes no lock itself, so that one acquisition by the caller can cover several profiles.
void CQrelTarnSpPB::appendRuleServices(std::vector<CQrelFWRuleService*>& out) const {
  for (const auto& [id, entry] : mRuleSets) out.push_back(entry.service.get());
}

// The pointers carry no ownership and the lock is released on return: a later update can free a
// service that nothing else shares. ruleService() hands out a share instead.
int CQrelTarnSpPB::getRuleServices(std::vector<CQrelFWRuleService*>& out) const {
  Locks::ScopedLock lock(mRuleSetLock);
  appendRuleServices(out);
  return 0;
}

CQrelTarnSpPB::RuleServicePtr CQrelTarnSpPB::ruleService() const {
  // The share is copied under the lock, so the caller's service survives an update that replaces
  // the entry right afterwards.
  Locks::ScopedLock lock(mRuleSetLock);
  return heldRuleService();
}

CQrelTarnSpPB::RuleServicePtr CQrelTarnSpPB::heldRuleService() const {
  // At most one: a profile with more is refused when it is made.
  return mRuleSets.empty() ? nullptr : mRuleSets.begin()->second.service;
}

// A ruleset that cannot be deployed (a container it names is not held, a
// rule that does not build) is refused before anything is sent: the port
// keeps the rules it has in force.
TarnStatus CQrelTarnSpPB::checkDeployable(const RuleServicePtr& rules) const {
  // Having no ruleset passes, as there is nothing to check; the error line below can therefore use
  // `rules` without a null test.
  if (rules == nullptr || TarnRuleDeployer().check(rules.get()) == FW_STATUS_OK)
    return TarnStatus::Ok;
  Log(LOG_ERR, "[ERROR] Unable to deploy Ruleset config %s\n", rules->id().c_str());
  return TarnStatus::InvalidInput;
}

FWStatus_t CQrelTarnSpPB::cleanupUnusedContainers(const std::vector<const CQrelTarnSpPB*>& profiles,
                                                  const std::vector<RuleServicePtr>& inForce) {
  // Held to the end: an update on another thread would free the services
  // the container service is still reading.  The container service takes
  // only its own locks inside, never this one.
  Locks::ScopedLock lock(mRuleSetLock);
  std::vector<CQrelFWRuleService*> services;
  for (const CQrelTarnSpPB* profile : profiles) profile->appendRuleServices(services);
  // A port may still run a ruleset that an update has replaced. With R1 in force and R2 in the
  // profile, both are listed, so the containers of R1 count as used.
  for (const RuleServicePtr& rules : inForce) services.push_back(rules.get());
  return QrelFirewall::CleanupUnusedContainers(&services);
}

// Sends one record that ties a filter to this profile and its instance, or undoes that with
// `remove`. The arguments are checked first, so a refusal other than KernelRefused means that no
// request was made.
TarnStatus CQrelTarnSpPB::sendProfile(const char* filter, bool remove) const {
  using namespace StoreProfileRecord;
  if (filter == nullptr) {
    Log(LOG_ERR, "[ERROR] Invalid filter name\n");
    return TarnStatus::MissingArgument;
  }
  // Names have to fit the record's fixed-width fields, and one of exactly the maximum length is
  // accepted.
  if (mId.size() > kMaxId) {
    Log(LOG_ERR, "[ERROR] Profile ID %s too large\n", mId.c_str());
    return TarnStatus::InvalidInput;
  }
  if (mServiceInstanceId.size() > kMaxInstance) {
    Log(LOG_ERR, "[ERROR] Instance ID %s too large\n", mServiceInstanceId.c_str());
    return TarnStatus::InvalidInput;
  }
  if (std::string_view(filter).size() > kMaxFilter) {
    Log(LOG_ERR, "[ERROR] filter name %s too large\n", filter);
    return TarnStatus::InvalidInput;
  }
  std::vector<uint8_t> record = BuildProfileRecord(
      {mId, mServiceInstanceId, filter, mVendorTemplateId, mVendorProvidedTemplateId});
  // The vendor ids are read back from the record, so the log shows them as they are sent.
  if (TarnDebugOn()) {
    Log(LOG_DEBUG,
        "[DEBUG(%s)] Sending IOCTL..profileId %s InstId %s filterName %s vendorTemplateId %s "
        "vendorProvidedTemplateId %s\n",
        TarnLogName(), mId.c_str(), mServiceInstanceId.c_str(), filter,
        ByteOrder::LE::getText(record.data(), kVendorTemplate, kTemplateWidth).c_str(),
        ByteOrder::LE::getText(record.data(), kVendorProvided, kTemplateWidth).c_str());
  }
  const uint32_t request = remove ? kReqRemoveProfile : kReqApplyProfile;
  if (TarnIoctl(mStore->device(), request, record.data(), kSize) != 0) {
    Log(LOG_ERR, "[ERROR] Error sending IOCTL cmd %d for filter %s for service %s\n",
        static_cast<int>(request), filter, mId.c_str());
    return TarnStatus::KernelRefused;
  }
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnSpPB::sendFilterFlags(const char* filter) const {
  if (filter == nullptr) {
    Log(LOG_ERR, "[ERROR] Invalid filter name\n");
    return TarnStatus::MissingArgument;
  }
  std::vector<uint8_t> block, filterRecord;
  BuildFilterFlags(mServiceInstanceId, filter, block, filterRecord);
  if (TarnDebugOn()) {
    Log(LOG_DEBUG, "[DEBUG(%s)] Sending IOCTL..flags %d for filter %s\n\n", TarnLogName(),
        static_cast<int>(FlagsBlock::kServiceFilterFlags),
        ByteOrder::LE::getText(filterRecord.data(), 0, StoreProfileRecord::kFilterWidth).c_str());
  }
  if (TarnIoctl(mStore->device(), kReqFilterFlags, block.data(), FlagsBlock::kSize) != 0) {
    Log(LOG_ERR, "[ERROR] Error sending IOCTL cmd for filter %s for service %s\n", filter,
        mId.c_str());
    return TarnStatus::KernelRefused;
  }
  return TarnStatus::Ok;
}

// The order matters: check the ruleset, send the profile, record it, send the flags, deploy the
// rules. A failure in either of the first two steps returns with `inForce` untouched; a failure in
// the flags does not keep the rules from being deployed.
TarnStatus CQrelTarnSpPB::applyToFilter(const char* filter, const pyx_port_t& port,
                                        TarnPortRules& inForce) const {
  const std::string portId = port.id(), agent = port.agent();
  const int portNumber = static_cast<int>(port.index());
  if (TarnDebugOn()) {
    Log(LOG_DEBUG, "[DEBUG(%s)] Applying filter %s for service %s on pyx %s.%d agent %s\n",
        TarnLogName(), filter ? filter : "", mId.c_str(), portId.c_str(), portNumber,
        agent.c_str());
  }
  Log(LOG_INFO, "[INFO] Applying filter %s for service %s on pyx %s.%d agent %s\n",
      filter ? filter : "", mId.c_str(), portId.c_str(), portNumber, agent.c_str());
  // Held through the requests and the deployment, so neither an update nor a container cleanup can
  // come between the check of the ruleset and its use.
  Locks::ScopedLock lock(mRuleSetLock);
  const RuleServicePtr rules = heldRuleService();
  if (TarnStatus rc = checkDeployable(rules); rc != TarnStatus::Ok) return rc;
  if (TarnStatus rc = sendProfile(filter, false); rc != TarnStatus::Ok) {
    Log(LOG_ERR, "[ERROR] Unable to apply profile for filter %s\n", filter ? filter : "");
    return rc;
  }
  // sendProfile() has refused a null filter by now, so the pointer can serve as a key. The entry
  // is made before the flags and the rules because the kernel already has the profile, whatever
  // happens to those.
  inForce.filters[filter] = mId;
  // Filter flags the kernel refused do not stop the rulesets, but the apply
  // says so (the request's own line names the filter): the first failure is
  // the result.
  TarnStatus result = sendFilterFlags(filter);
  if (rules == nullptr && TarnDebugOn())
    Log(LOG_DEBUG, "[DEBUG(%s)] Undeploy ruleset for filter %s\n", TarnLogName(), filter);
  // Also called with a null ruleset, so that a profile without rules does not skip the port. If
  // the flags were refused and the deployment fails too, the caller gets the status of the flags.
  KeepFirstFailure(result, DeployPortRules(mStore->libHandle(), port, mId, rules, inForce));
  return result;
}

// No filter is given the profile here, so `inForce.filters` gets no entry from this method itself.
// The lock and the check are those of applyToFilter().
TarnStatus CQrelTarnSpPB::deployRules(const pyx_port_t& port, TarnPortRules& inForce) const {
  Locks::ScopedLock lock(mRuleSetLock);
  const RuleServicePtr rules = heldRuleService();
  if (TarnStatus rc = checkDeployable(rules); rc != TarnStatus::Ok) return rc;
  return DeployPortRules(mStore->libHandle(), port, mId, rules, inForce);
}

TarnStatus CQrelTarnSpPB::configureFilter(const std::string& vnicId, int slot,
                                          TarnFilterCallback_t callback, int remove) const {
  return configureFilterOf(mId, mServiceInstanceId, mAttributes, vnicId, slot, callback, remove);
}

// No profile is at hand, so the instance id also takes the place of the profile id, which serves
// only for the error lines.
TarnStatus CQrelTarnSpPB::removeFilterOf(const std::string& instance, const std::string& vnicId,
                                         int slot, TarnFilterCallback_t callback) {
  return configureFilterOf(instance, instance, {}, vnicId, slot, callback, 1);
}

TarnStatus CQrelTarnSpPB::configureFilterOf(
    const std::string& profileId, const std::string& instance,
    const std::vector<std::pair<std::string, std::string>>& attributes, const std::string& vnicId,
    int slot, TarnFilterCallback_t callback, int remove) {
  if (callback == nullptr) {
    Log(LOG_ERR, "[ERROR] No filter callback for service %s\n", profileId.c_str());
    return TarnStatus::MissingArgument;
  }
  std::vector<uint8_t> block;
  uint32_t count = 0, onFail = 0;
  std::string texts;
  // A failure to build the block is returned as it is, before the callback has been asked for
  // anything.
  if (TarnStatus rc = BuildFilterParams(instance, attributes, block, &count, &onFail, &texts);
      rc != TarnStatus::Ok) {
    return rc;
  }
  const std::string line = std::string(remove ? "Deleting" : "Adding") +
                           " Filter Name:" + instance + " slot:" + std::to_string(slot) +
                           " #Params:" + std::to_string(count) +
                           " onFail:" + std::to_string(onFail);
  Log(LOG_INFO, "[INFO] %s\n", line.c_str());
  if (count > 0 && TarnDebugOn())
    Log(LOG_DEBUG, "[DEBUG(%s)] PARAMS: %s\n", TarnLogName(), texts.c_str());
  // The last argument is the reverse of `remove`: 1 adds the filter and 0 removes it. A negative
  // result is a refusal, while zero and above count as success. The block is freed when this
  // function returns, so the callback must not keep the pointer.
  if (callback(vnicId.c_str(), slot, block.data(), remove ? 0 : 1) < 0) {
    Log(LOG_ERR, "[ERROR] Could not add filter for service %s slot %d on VNIC %s\n",
        profileId.c_str(), slot, vnicId.c_str());
    return TarnStatus::FilterRefused;
  }
  return TarnStatus::Ok;
}

}  // namespace QrelTarn
