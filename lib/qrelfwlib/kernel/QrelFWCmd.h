// CQrelFWCmd: one operation that the library asks of the kernel module.
//
// A command knows its opcode, the size of its body (which must also hold the
// kernel's answer, written over the same body), how to write the body, its
// text in the rule command language and what to do with the answer.  `eval`
// frames it into a message from the handle's buffer (message header, command
// header, body), sends it through the handle's IO channel, and reads the
// status the kernel wrote into the command header.  "Bad state" (26) is sent
// again after a one-second pause, three attempts in all; every other status
// is final.  On success the reply body stays with the caller until
// `releaseReply`.
//
// Concrete classes supply getOpcode, getMsgSize, writeBody, toString and,
// when the command returns data, parseReply; their object type is 18 + opcode.
#pragma once

#include <cstdint>
#include <string>

#include "model/IQrelFWObject.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

inline constexpr uint32_t kFWCmdObjectTypeBase = 18;

// Opcode names for log lines, the catalogue's; a number it does not hold
// reads "unknown".
const char* FWOpcodeName(uint32_t opcode);

class CQrelFWCmd : public IQrelFWObject {
 public:
  explicit CQrelFWCmd(const pyx_port_t* port);
  ~CQrelFWCmd() override = default;

  uint32_t getType() const override { return kFWCmdObjectTypeBase + getOpcode(); }
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  virtual uint32_t getOpcode() const = 0;
  // False, writing nothing, when size is below getMsgSize.
  virtual bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const = 0;
  virtual void parseReply(void* reply, uint32_t size);
  // True when the reply only updates the command itself (no output but
  // debug lines): its message may then be held back with others.
  virtual bool repliesQuietly() const { return false; }
  virtual FWStatus_t eval(FWLibHandle_t lib, void** reply, uint32_t* replySize, uint32_t param);

  // A null port changes nothing; a typed construction port is kept unless forced.
  bool setPort(const pyx_port_t* port, bool force);
  const pyx_port_t& getPort() const { return mPort; }
  // Hands a successful reply's block back to the handle's buffer.
  bool releaseReply(FWLibHandle_t lib, void* reply);

  // The port's part of toString: empty without a typed port, else " word",
  // " vnic <id>" or " pyxport <id>".
  std::string portToString(const char* word) const;

  // The pause between "bad state" answers; tests install one that does not wait.
  using RetryPause = void (*)(unsigned seconds);
  static void setRetryPause(RetryPause pause);

 protected:
  pyx_port_t mPort;
  pyx_port_t mInitPort;
};

}  // namespace QrelFirewall
