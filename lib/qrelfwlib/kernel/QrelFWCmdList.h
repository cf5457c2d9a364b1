// CQrelFWCmdList: an ordered batch of commands, run one after another by
// `eval`.  The list owns its members: deleting it deletes them, `merge`
// moves another list's members to its end.  A list the parser built also
// keeps the arena its members' objects were cut from, and gives it back
// after them.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "kernel/QrelFWCmd.h"
#include "model/ObjectArena.h"

namespace QrelFirewall {

inline constexpr uint32_t kFWCmdListObjectType = 79;

class CQrelFWCmdList : public IQrelFWObject {
 public:
  CQrelFWCmdList() = default;
  ~CQrelFWCmdList() override;
  CQrelFWCmdList(const CQrelFWCmdList&) = delete;
  CQrelFWCmdList& operator=(const CQrelFWCmdList&) = delete;

  // The largest member's body size, 0 when empty.
  uint32_t getMsgSize() const override;
  uint32_t getType() const override { return kFWCmdListObjectType; }
  std::string toString() const override;
  // A list is never framed whole: always throws CUnsupportedException.
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  bool add(CQrelFWCmd* command);
  bool addFront(CQrelFWCmd* command);
  // Also takes over the other list's arenas, which its members live in.
  bool merge(CQrelFWCmdList* other);
  // Keeps `arena` until the members are gone; when that fails (no memory),
  // `arena` is left with the caller.
  void adoptArena(std::unique_ptr<ObjectArena>& arena);
  size_t size() const { return mCommands.size(); }
  CQrelFWCmd* at(size_t i) const { return mCommands.at(i); }

  // Runs the commands in order and stops at the first failure, except that
  // "switch port not found" (21) is passed over when no port was given.
  // Returns the status of the last command run (0 for an empty list).
  FWStatus_t eval(FWLibHandle_t lib, const pyx_port_t* port, uint32_t param);

 private:
  // Given back after the destructor has deleted the members.
  std::vector<std::unique_ptr<ObjectArena>> mArenas;
  std::deque<CQrelFWCmd*> mCommands;
};

}  // namespace QrelFirewall
