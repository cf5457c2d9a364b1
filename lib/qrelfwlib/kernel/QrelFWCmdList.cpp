#include "kernel/QrelFWCmdList.h"

#include "kernel/QrelFWLibHandle.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFWCmdList::~CQrelFWCmdList() {
  for (CQrelFWCmd* command : mCommands) delete command;
}

uint32_t CQrelFWCmdList::getMsgSize() const {
  uint32_t largest = 0;
  for (const CQrelFWCmd* command : mCommands) {
    uint32_t size = command->getMsgSize();
    if (size > largest) largest = size;
  }
  return largest;
}

std::string CQrelFWCmdList::toString() const {
  std::string out;
  for (const CQrelFWCmd* command : mCommands) {
    out += command->toString();
    out += ";\n";
  }
  return out;
}

bool CQrelFWCmdList::toMessage(void*, uint32_t, uint32_t*) const {
  throw CUnsupportedException(
      "CQrelFWCmdList::toMessage is not supported! Call CQrelFWCmd::eval method instead.");
}

bool CQrelFWCmdList::add(CQrelFWCmd* command) {
  mCommands.push_back(command);
  return true;
}

bool CQrelFWCmdList::addFront(CQrelFWCmd* command) {
  mCommands.push_front(command);
  return true;
}

bool CQrelFWCmdList::merge(CQrelFWCmdList* other) {
  if (other == nullptr || other == this) return true;
  // Everything that can fail first, so that a failure leaves both lists whole.
  std::deque<CQrelFWCmd*> joined(mCommands);
  joined.insert(joined.end(), other->mCommands.begin(), other->mCommands.end());
  mArenas.reserve(mArenas.size() + other->mArenas.size());
  mCommands.swap(joined);
  other->mCommands.clear();
  for (auto& arena : other->mArenas) mArenas.push_back(std::move(arena));
  other->mArenas.clear();
  return true;
}

void CQrelFWCmdList::adoptArena(std::unique_ptr<ObjectArena>& arena) {
  if (arena == nullptr) return;
  mArenas.reserve(mArenas.size() + 1);
  mArenas.push_back(std::move(arena));
}

namespace {

// A failure to send what was held back is reported as the command whose
// message it was would have reported it.
FWStatus_t holdBack(FWLibHandle_t lib, bool on) {
  if (lib == nullptr) return FW_STATUS_OK;
  try {
    lib->holdBack(on);
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    // The list stops at a status and still sends what was held back.
    Log(LOG_WARNING, "[WARN] %s\n", e.what());
    return e.getCode();
  } catch (...) {
    return FW_STATUS_UNKNOWN_ERROR;
  }
}

}  // namespace

FWStatus_t CQrelFWCmdList::eval(FWLibHandle_t lib, const pyx_port_t* port, uint32_t param) {
  FWStatus_t status = FW_STATUS_OK;
  // Messages are held back only where nothing else shows in the meantime:
  // commands that print their replies, and debug lines, follow what was
  // sent before them.
  const bool quiet = LogLevel(FW_LOG_CMD) <= 0;
  for (CQrelFWCmd* command : mCommands) {
    status = holdBack(lib, quiet && command->repliesQuietly());
    if (status != FW_STATUS_OK) return status;
    command->setPort(port, true);
    void* reply = nullptr;
    uint32_t size = 0;
    status = command->eval(lib, &reply, &size, param);
    if (status == FW_STATUS_OK) {
      command->releaseReply(lib, reply);
      continue;
    }
    if (status == FW_STATUS_PORT_NOT_FOUND && port == nullptr) continue;
    break;
  }
  // What was held back went out before the last command's failure.
  const FWStatus_t sent = holdBack(lib, false);
  return sent != FW_STATUS_OK ? sent : status;
}

}  // namespace QrelFirewall
