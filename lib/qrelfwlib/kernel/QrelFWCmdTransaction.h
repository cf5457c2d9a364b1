// The transaction id that the create commands take from the kernel's reply.
// A transaction state still at 3 (what the request wrote) means the kernel
// opened no transaction: the id stays zero.
#pragma once

#include <cstdint>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

inline void ReadTransactionId(const void* reply, size_t stateOffset, size_t idOffset,
                              uint32_t id[4]) {
  std::memset(id, 0, 4 * sizeof(uint32_t));
  if ((ByteOrder::LE::get8(reply, stateOffset) & 3) == 3) return;
  for (size_t i = 0; i < 4; ++i) id[i] = ByteOrder::LE::get32(reply, idOffset + 4 * i);
  if (LogLevel(FW_LOG_CMD) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] transaction id: 0x%08x, 0x%08x, 0x%08x, 0x%08x\n",
        LogName(FW_LOG_CMD), id[0], id[1], id[2], id[3]);
}

}  // namespace QrelFirewall
