// Rule service: taking the ruleset in, collecting the containers its rules
// name and the composites that several names on one side make.
#include "services/QrelFWRuleService.h"

#include <cstring>
#include <fstream>

#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWHash.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoRead.h"
#include "support/QrelFWSafeSave.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

namespace {

constexpr size_t kMaxContainerName = 35;

void warnException(const CQrelFWException& e) {
  Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
}

// The runtime's account of the required fields the bytes lack, if any.
void warnParseReason(const std::string& reason) {
  if (!reason.empty()) Log(LOG_WARNING, "[WARN] %s\n", reason.c_str());
}

std::string checkedContainerId(const std::string& id) {
  if (id.size() > kMaxContainerName) throw CIDTooLongException(id.c_str());
  return id;
}

}  // namespace

CQrelFWRuleService::CQrelFWRuleService(const tarn::RuleSet& message) : mMessage(message) {
  prepareOrThrow("bad ruleset config data");
}

CQrelFWRuleService::CQrelFWRuleService(const char* path) {
  std::string bytes;
  if (ReadConfigFileBytes(path, bytes) != FileReadResult::Ok)
    throw CCannotOpenFileException("failed to open ruleset config file", path);
  PB_DEBUG(0, "opened firewall config file: %s\n", path);
  std::string reason;
  if (!ParseCompleteFromString(&mMessage, bytes, &reason)) {
    warnParseReason(reason);
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "invalid ruleset config file");
  }
  prepareOrThrow("bad rulset config data");
}

CQrelFWRuleService::CQrelFWRuleService(const void* data, uint32_t size) {
  std::string reason;
  if (!ParseCompleteFromArray(&mMessage, data, size, &reason)) {
    warnParseReason(reason);
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "invalid ruleset config data");
  }
  prepareOrThrow("bad ruleset config data");
}

CQrelFWRuleService::~CQrelFWRuleService() = default;

void CQrelFWRuleService::prepareOrThrow(const char* failure) {
  if (!prepareRuleSet()) throw CUnsupportedException(FW_STATUS_PARSING_ERROR, failure);
}

bool CQrelFWRuleService::prepareRuleSet() {
  if (mMessage.action() != tarn::REPLACE) {
    Log(LOG_WARNING, "[WARN] invalid ruleset action: %d\n", static_cast<int>(mMessage.action()));
    return false;
  }
  if (mMessage.id().size() > kMaxIdLength) {
    Log(LOG_WARNING, "[WARN] ruleset id is too long: %s\n", mMessage.id().c_str());
    return false;
  }
  PB_DEBUG(0, "ruleset has %d rules\n", mMessage.rule_size());
  try {
    for (tarn::Rule& rule : *mMessage.mutable_rule()) {
      const bool layer2 = rule.rulelayer() == tarn::LAYER2;
      PB_DEBUG(0, " processing rule %d\n", rule.id());
      for (bool source : {true, false}) {
        if (!(source ? rule.has_fromaddress() : rule.has_toaddress())) continue;
        tarn::AddressSpec& spec = source ? *rule.mutable_fromaddress() : *rule.mutable_toaddress();
        for (std::string& id : *spec.mutable_addressids()) {
          if (id.size() <= kMaxContainerName) continue;
          char shortId[36];
          if (!containerid2addrsetid(id, shortId)) throw CIDTooLongException(id.c_str());
          id = shortId;
        }
        CQrelFWProtoBuf::PrepareAddressSpec(spec);
        collectContainers(spec, rule.id(), layer2, source);
      }
      auto pbr = std::make_unique<PBRule_t>();
      if (!convertRule(rule, *pbr)) {
        Log(LOG_WARNING, "[WARN] failed to convert rule %d\n", rule.id());
        return false;
      }
      PB_DEBUG(0, "added %s rule %d into rules cache\n", layer2 ? "layer2" : "layer3", rule.id());
      mRules.push_back(std::move(pbr));
    }
    refuseContainersNamedLikeComposites();
  } catch (const CQrelFWException& e) {
    // prepare() answers yes/no; its caller picks the code of a refusal.
    warnException(e);
    return false;
  }
  mId = mMessage.id();
  return true;
}

void CQrelFWRuleService::collectContainers(const tarn::AddressSpec& spec, int32_t ruleId,
                                           bool layer2, bool source) {
  const int n = spec.addressids_size();
  const auto& inline_ = layer2 ? spec.macaddress() : spec.ipaddress();
  const int m = inline_.size();
  const char* side = source ? "src" : "dst";
  if (n + m <= 1) {
    if (n == 1) {
      const std::string id = checkedContainerId(spec.addressids(0));
      (layer2 ? mUsedMAC : mUsedIP).insert(id);
      PB_DEBUG(0, "added %s container %s\n", side, id.c_str());
    }
    return;
  }
  const std::string name = checkedContainerId(side + std::to_string(ruleId));
  auto composite = std::make_unique<PBCompositeContainer_t>();
  composite->ruleId = static_cast<uint32_t>(ruleId);
  composite->layer2 = layer2 ? 1 : 0;
  composite->name = name;
  composite->compId = name;
  for (const std::string& id : spec.addressids()) composite->members.insert(id);
  for (const std::string& member : composite->members) composite->setString += member;
  composite->hash = hashlittle2(composite->setString.data(),
                                static_cast<uint32_t>(composite->setString.size()), 0, 0);
  // A text that does not convert fails the rule: left out, the composite
  // would match fewer packets than the rule names.
  for (const std::string& text : inline_) {
    composite->addresses.insert(
        PBAddressRecord(layer2 ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP, text));
  }
  // One name stands for one address list: a rule id given twice shares its
  // composite only for the same kind, members and inline addresses.
  if (auto held = mComposites.find(name); held != mComposites.end()) {
    const PBCompositeContainer_t& first = *held->second;
    if (first.layer2 != composite->layer2 || first.members != composite->members ||
        !equalAddressSets(first.addresses, composite->addresses))
      CQrelFWProtoBuf::RefuseContainerAddressClash(name);
    PB_DEBUG(0, "%s composite container %s is already created\n", side, name.c_str());
    return;
  }
  shareCompositeContainer(name, *composite);
  mComposites[name] = std::move(composite);
}

// A composite is a kernel set under its own name, and so would be a
// container that the rules name under it: whichever was sent last would
// stand for both.  The container's addresses are the container service's,
// and change apart from the composite's, so the name itself is refused.
void CQrelFWRuleService::refuseContainersNamedLikeComposites() const {
  for (const auto& [name, composite] : mComposites) {
    const bool mac = composite->layer2 != 0;
    if ((mac ? mUsedMAC : mUsedIP).count(name) != 0)
      CQrelFWProtoBuf::RefuseContainerAddressClash(name);
    if ((mac ? mUsedIP : mUsedMAC).count(name) != 0)
      CQrelFWProtoBuf::RefuseContainerTypeClash(name, mac ? tarn::IPSET : tarn::MACSET,
                                                mac ? tarn::MACSET : tarn::IPSET);
  }
}

void CQrelFWRuleService::shareCompositeContainer(const std::string& name,
                                                 PBCompositeContainer_t& record) {
  try {
    for (const auto& [key, existing] : mComposites) {
      if (key != existing->name)
        throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR, "check failed");
      // The set string alone joins names without a separator: {a, bc} and
      // {ab, c} give the same one, so the member lists themselves decide.
      if (existing->hash != record.hash || existing->setString != record.setString ||
          existing->layer2 != record.layer2 || existing->members != record.members ||
          !equalAddressSets(existing->addresses, record.addresses))
        continue;
      PBCompositeContainer_t* owner = existing.get();
      if (owner->name != owner->compId) {
        auto found = mComposites.find(owner->compId);
        if (found == mComposites.end() || found->second->name != found->second->compId)
          throw CUnsupportedException(FW_STATUS_UNKNOWN_ERROR, "check failed");
        owner = found->second.get();
      }
      owner->referrers.insert(name);
      record.compId = owner->name;
      PB_DEBUG(0, "composite container %s refers to %s\n", name.c_str(), owner->name.c_str());
      return;
    }
    mCompositeIds.insert(name);
  } catch (const CQrelFWException& e) {
    // A composite that cannot be linked is logged and the rest goes on.
    warnException(e);
  }
}

bool CQrelFWRuleService::equalAddressSets(const AddrSet& a, const AddrSet& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->type() != j->type() || i->negated() != j->negated()) return false;
    if (i->type() == FW_ADDR_ADDRSET) {
      const auto* x = reinterpret_cast<const char*>(i->payload());
      const auto* y = reinterpret_cast<const char*>(j->payload());
      if (std::strncmp(x, y, FWAddress_t::kPayloadSize) != 0) return false;
    } else if (std::memcmp(i->payload(), j->payload(), PBAddressPayloadBytes(i->type())) != 0) {
      return false;
    }
  }
  return true;
}

UtilStatus_t CQrelFWRuleService::serialize(std::fstream* output) const {
  if (output == nullptr) return 0;
  return mMessage.SerializeToOstream(output) && output->good() ? 1 : 0;
}

UtilStatus_t CQrelFWRuleService::serialize(std::string*) const {
  return 0;
}

FWStatus_t CQrelFWRuleService::save(const char* path) {
  return SaveProtoBufObject(path, this);
}
