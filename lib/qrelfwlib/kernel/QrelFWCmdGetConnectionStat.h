// A page of a port's connection records (opcode 22): 0 u32 1; 4 u64 the
// kernel's position to start from, big-endian; 12 u32 count; 16 u32 records
// returned (reply); 20 the 246-byte records (reply).  Prints one line per
// connection.
#pragma once

#include "kernel/QrelFWCmd.h"

namespace QrelFirewall {

class CQrelFWCmdGetConnectionStat : public CQrelFWCmd {
 public:
  static constexpr uint32_t kReturnedOffset = 16;
  static constexpr uint32_t kRecordsOffset = 20;

  // A count whose body does not fit 32 bits throws CIntegerOverflowException.
  CQrelFWCmdGetConnectionStat(const pyx_port_t* port, uint32_t unused, uint32_t count,
                              uint64_t start);

  uint32_t getOpcode() const override { return 22; }
  uint32_t getMsgSize() const override;
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;

 private:
  uint32_t m_count;
  uint64_t m_start;
};

}  // namespace QrelFirewall
