/*
 * Turns the stored bytes into a container set while the object is being constructed: parse, check
 * the action and the message id, then check and normalise the containers in place. A refusal at
 * any of these steps becomes an exception from the constructor, so a finished object holds a fully
 * prepared set. getObject hands out that set, whereas print parses the untouched bytes again.
 * Evaluation is refused in both phases.
 */
#include "config/QrelFWProtoBufAddrSet.h"

#include <cstring>

#include "config/PBNameTables.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoRead.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

constexpr size_t kMaxMessageIdLength = 63;
// With its terminator such an id fills the 36-byte buffer below: 35 characters stay as they are,
// 36 are shortened.
constexpr size_t kMaxContainerIdLength = 35;

// Only a check: the sets are dropped at once.
void checkContainer(tarn::Container& container) {
  if (container.id().size() > kMaxContainerIdLength) {
    char shortened[36];
    if (!containerid2addrsetid(container.id(), shortened))
      throw CIDTooLongException(container.id().c_str());
    // The short id replaces the long one in the message itself, so readers of getObject see only
    // the short form.
    container.set_id(shortened);
  }
  // The conversions run for their exceptions: an address text that does not parse throws, and
  // prepare() turns that into a refusal of the whole message.
  switch (container.type()) {
    case tarn::VNICSET:
      CQrelFWProtoBuf::VnicContainer2Set(container);
      break;
    case tarn::MACSET:
      CQrelFWProtoBuf::MACContainer2Set(container);
      break;
    case tarn::IPSET:
      // Ranges are split before the conversion, which then checks the normalised list that stays
      // in the message.
      CQrelFWProtoBuf::PrepareContainer(container);
      CQrelFWProtoBuf::IPContainer2Set(container);
      break;
    default:
      throw CUnsupportedException("unsupported container type ",
                                  static_cast<int>(container.type()));
  }
}

}  // namespace

CQrelFWProtoBufAddrSet::CQrelFWProtoBufAddrSet(const char* path) : CQrelFWProtoBuf(path) {
  load();
}

CQrelFWProtoBufAddrSet::CQrelFWProtoBufAddrSet(const void* data, uint32_t length)
    : CQrelFWProtoBuf(data, length) {
  load();
}

CQrelFWProtoBufAddrSet::~CQrelFWProtoBufAddrSet() = default;

void CQrelFWProtoBufAddrSet::load() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  mContainerSet = std::make_unique<tarn::ContainerSet>();
  if (!ParseCompleteFromArray(mContainerSet.get(), data(), length())) {
    mContainerSet.reset();
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "invalid addrset config data");
  }
  if (!prepare()) {
    mContainerSet.reset();
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "bad addrset config data");
  }
  Log(LOG_INFO, "[INFO] loaded addrset\n");
}

bool CQrelFWProtoBufAddrSet::prepare() {
  tarn::ContainerSet& set = *mContainerSet;
  if (set.action() != tarn::UPDATE && set.action() != tarn::REPLACE) {
    Log(LOG_WARNING, "[WARN] invalid addrset action: %d\n", static_cast<int>(set.action()));
    return false;
  }
  // Up to 63 characters pass, which is also what setContext keeps, so an accepted id reaches the
  // context uncut.
  if (set.id().size() > kMaxMessageIdLength) {
    Log(LOG_WARNING, "[WARN] Addrset message id %s is too long\n", set.id().c_str());
    return false;
  }
  try {
    // The first failing container ends the loop with earlier ones already rewritten; load() then
    // drops the whole set.
    for (tarn::Container& container : *set.mutable_container()) checkContainer(container);
  } catch (const CQrelFWException& e) {
    // prepare() answers yes/no after its own warning.
    Log(LOG_WARNING, "[WARN] parse addrset error %d: %s\n", static_cast<int>(e.getCode()),
        e.what());
    return false;
  }
  // The flag is the ruleset's and spoofguard's mark of a prepared message.
  setContext(QREL_CFG_ADDRSET, set.id(), 0, mContext.flag);
  return true;
}

FWStatus_t CQrelFWProtoBufAddrSet::eval(FWLibHandle_t, PBEvalContext_t*) {
  return FW_STATUS_NOT_SUPPORTED;
}

FWStatus_t CQrelFWProtoBufAddrSet::posteval(FWLibHandle_t, PBEvalContext_t*) {
  return FW_STATUS_NOT_SUPPORTED;
}

const void* CQrelFWProtoBufAddrSet::getObject() const {
  // The set stays owned by this object, and the caller has to cast the pointer back to
  // tarn::ContainerSet, as the ruleset does for its update file.
  return mContainerSet.get();
}

FWStatus_t CQrelFWProtoBufAddrSet::print(fw_pretty_printing_t fn, void* ctx) const {
  if (fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The message as stored, before its ids and ranges were normalised.
  tarn::ContainerSet set;
  if (!ParseCompleteFromArray(&set, data(), length())) {
    fn(ctx, "Failed to parse addrset message\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  fn(ctx, "##################################################\n");
  fn(ctx, "#             addrset message dump               #\n");
  fn(ctx, "##################################################\n");
  fn(ctx, "ActionType      : %s\n", PBActionTypeName(set.action()));
  fn(ctx, "Id              : %s\n", set.id().c_str());
  if (set.vnic_size() > 0) {
    fn(ctx, "vNic            :");
    for (const std::string& vnic : set.vnic()) fn(ctx, " %s", vnic.c_str());
    fn(ctx, "\n");
  }
  fn(ctx, "Container Count: %u\n", static_cast<unsigned>(set.container_size()));
  for (const tarn::Container& container : set.container()) {
    // Ids and addresses are passed as arguments, not as the format, so a percent sign in them is
    // printed as text.
    fn(ctx, "%s container %s {\n", PBContainerTypeName(container.type()), container.id().c_str());
    fn(ctx, "  Action Type: %s\n", PBActionTypeName(container.action()));
    fn(ctx, "  Generation : %llu\n", static_cast<unsigned long long>(container.generationnumber()));
    fn(ctx, "  Address    :");
    for (const std::string& address : container.address()) fn(ctx, " %s", address.c_str());
    fn(ctx, "\n");
    fn(ctx, "}\n");
  }
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWProtoBufAddrSet::dump(fw_pretty_printing_t fn, void* ctx) const {
  return print(fn, ctx);
}

}  // namespace QrelFirewall
