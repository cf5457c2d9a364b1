/*
 * Holds what the rule actions have in common: the action's id, the log, copy and noflow flags, and
 * an optional dynamic application. toString and toMessage are fixed frames that call the subclass
 * for its id and target and add the shared flags themselves. Reading works in reverse: the id
 * selects an entry in a table, that entry creates the subclass, and the flags are then set on the
 * new object. Text tables are indexed by id, so their order matters.
 */
#include "model/QrelFWRuleAction.h"

#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "model/KindTable.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "model/QrelFWRuleActionMacRewrite.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

// The position in the array is the action id. Entry 0 also serves as the name for ids outside the
// table.
const char* const CQrelFWRuleAction::rule_action_name[11] = {
    "unknown", "accept", "drop", "reject",     "jumpto", "punt",
    "divert",  "snat",   "dnat", "macrewrite", "copy"};

const char* const CQrelFWRuleAction::rule_poolopt_name[6] = {
    "none", "bitmask", "random", "source-hash", "round-robin", "tcp-conn-balance"};

namespace {

// The plain actions are their id alone; the others read their target.
template <class Action>
CQrelFWRuleAction* readPlain(const FWRuleAction_t* /*record*/) {
  return new Action();
}
template <class Action>
CQrelFWRuleAction* readTarget(const FWRuleAction_t* record) {
  return new Action(record);
}

// The action classes by the id their records carry.
struct ActionKind {
  uint8_t code;
  CQrelFWRuleAction* (*read)(const FWRuleAction_t* record);
};

// An id without an entry here is refused by newFromMsgBuf. Actions with a target must use
// readTarget, because readPlain drops the record unread.
constexpr ActionKind kActionKinds[] = {
    {CQrelFWRuleAction::kAccept, readPlain<CQrelFWRuleActionAccept>},
    {CQrelFWRuleAction::kDrop, readPlain<CQrelFWRuleActionDrop>},
    {CQrelFWRuleAction::kReject, readPlain<CQrelFWRuleActionReject>},
    {CQrelFWRuleAction::kJumpto, readTarget<CQrelFWRuleActionJumpto>},
    {CQrelFWRuleAction::kPunt, readPlain<CQrelFWRuleActionPunt>},
    {CQrelFWRuleAction::kDivert, readPlain<CQrelFWRuleActionDivert>},
    {CQrelFWRuleAction::kSNAT, readTarget<CQrelFWRuleActionSNAT>},
    {CQrelFWRuleAction::kDNAT, readTarget<CQrelFWRuleActionDNAT>},
    {CQrelFWRuleAction::kMacRewrite, readTarget<CQrelFWRuleActionMacRewrite>},
    {CQrelFWRuleAction::kCopy, readPlain<CQrelFWRuleActionCopy>},
};

struct Dynapp {
  const char* text;
  uint8_t flags;
};

// Indexed by application number, with 0 for none. Each text brings its own leading space, so
// toString can append it directly.
const Dynapp kDynapps[5] = {
    {"", 0}, {" as ftp", 3}, {" as oracle", 1}, {" as sunrpc", 5}, {" as dcerpc", 5}};

}  // namespace

CQrelFWRuleAction::CQrelFWRuleAction()
    : m_log(0), m_copy(0), m_noflow(0), m_hasDynapp(0), m_dynapp_flags(0), m_dynapp(0) {}

uint32_t CQrelFWRuleAction::getType() const {
  return FW_OBJ_RULE_ACTION;
}

// The base form has no address to replace and returns null whatever name it is given.
CQrelFWAddress* CQrelFWRuleAction::replaceNatAddress(const char*) {
  return nullptr;
}

bool CQrelFWRuleAction::setDynapp(uint32_t app) {
  // The check guards the table index below. Zero is refused too; clearDynapp is the way to remove
  // an application.
  if (app < 1 || app > 4) throw CUnsupportedException("unknown dynamic application");
  m_dynapp = app;
  m_dynapp_flags = kDynapps[app].flags;
  m_hasDynapp = 1;
  return true;
}

bool CQrelFWRuleAction::clearDynapp() {
  m_hasDynapp = 0;
  m_dynapp = 0;
  m_dynapp_flags = 0;
  // The result tells whether an application is set afterwards, hence false here and true from
  // setDynapp.
  return false;
}

void CQrelFWRuleAction::setInternal() {
  throw CUnsupportedException(
      "this function should not be called. use FWRule_t.is_internal flag instead");
}

std::string CQrelFWRuleAction::flagText() const {
  // One flag is written bare and several are put in braces. Log with noflow gives " with
  // {log,noflow}". Log can always add its comma, since at this point another flag must follow,
  // while copy has to check for noflow first.
  int count = m_log + m_copy + m_noflow;
  if (count == 0) return "";
  if (count == 1) return m_log ? " with log" : m_copy ? " with copy" : " with noflow";
  std::string text = " with {";
  if (m_log) text += "log,";
  if (m_copy) text += m_noflow ? "copy," : "copy";
  if (m_noflow) text += "noflow";
  return text + "}";
}

std::string CQrelFWRuleAction::toString() const {
  uint32_t id = getActionId();
  std::string text = rule_action_name[id < 11 ? id : 0];
  text += targetText();
  text += flagText();
  if (m_hasDynapp && m_dynapp >= 1 && m_dynapp <= 4) text += kDynapps[m_dynapp].text;
  return text;
}

bool CQrelFWRuleAction::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (size < getMsgSize()) return false;
  uint8_t* record = static_cast<uint8_t*>(buf);
  // Cleared before writeTarget, so that bytes the subclass does not fill are zero.
  std::memset(record, 0, getMsgSize());
  ByteOrder::LE::put8(record, kIdOffset, static_cast<uint8_t>(getActionId()));
  writeTarget(record);
  uint8_t flags = (m_log ? kFlagLog : 0) | (m_copy ? kFlagCopy : 0) | (m_noflow ? kFlagNoflow : 0);
  if (m_hasDynapp) {
    flags |= kFlagDynapp;
    // The first byte holds the application flags in its low half and the low four bits of the
    // application in its high half. Application 3 with flags 5 gives 0x35, and the second byte is
    // 0.
    ByteOrder::LE::put8(record, kDynappOffset,
                        static_cast<uint8_t>((m_dynapp_flags & 0x0f) | ((m_dynapp & 0x0f) << 4)));
    ByteOrder::LE::put8(record, kDynappOffset + 1, static_cast<uint8_t>((m_dynapp >> 4) & 0x0f));
  }
  ByteOrder::LE::put8(record, kFlagsOffset, flags);
  if (written) *written = getMsgSize();
  return true;
}

CQrelFWRuleAction* CQrelFWRuleAction::newFromMsgBuf(const FWRuleAction_t* record) {
  const uint8_t* r = record->raw;
  uint8_t id = ByteOrder::LE::get8(r, kIdOffset);
  uint8_t flags = ByteOrder::LE::get8(r, kFlagsOffset);
  // Only the low four bits may be set; a record with any higher bit is refused, not read in part.
  if (flags > 0x0f) throw CInvalidRuleActionException(id);
  const ActionKind* kind = FindKind(kActionKinds, id);
  if (kind == nullptr) throw CInvalidRuleActionException(id);
  // Held by a smart pointer because setDynapp below throws for an application outside 1 to 4.
  std::unique_ptr<CQrelFWRuleAction> action(kind->read(record));
  if (flags & kFlagLog) action->setLog();
  if (flags & kFlagCopy) action->setCopy();
  if (flags & kFlagNoflow) action->setNoflow();
  if (flags & kFlagDynapp) {
    uint8_t low = ByteOrder::LE::get8(r, kDynappOffset);
    // Undoes the packing in toMessage: 0x35 followed by 0 gives 3. A second byte of 1 would make
    // it 19, which setDynapp refuses.
    uint32_t app = ((ByteOrder::LE::get8(r, kDynappOffset + 1) & 0x0f) << 4) | (low >> 4);
    if (LogLevel(FW_LOG_RULE) >= 2) {
      Log(LOG_DEBUG, "[DEBUG(%s)] m_dynapp_flags: 0x%x, m_dynapp: %d\n", LogName(FW_LOG_RULE),
          low & 0x0f, app);
    }
    // The application flags follow from the application, not from the record.
    action->setDynapp(app);
  }
  return action.release();
}

CQrelFWRuleAction* CQrelFWRuleAction::newFromMsgBuf(const void* buf, uint32_t size,
                                                    uint32_t* consumed) {
  *consumed = 0;
  // A short buffer gives null with *consumed at 0, while a bad id or flag byte throws from the
  // other overload.
  if (size < FWRuleAction_t::kSize) return nullptr;
  FWRuleAction_t record;
  std::memcpy(record.raw, buf, sizeof record.raw);
  *consumed = FWRuleAction_t::kSize;
  return newFromMsgBuf(&record);
}

}  // namespace QrelFirewall
