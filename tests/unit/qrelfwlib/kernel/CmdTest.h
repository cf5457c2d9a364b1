// Checks shared by the command tests: a command's body against expected
// bytes at offsets, and what its printer prints for a canned reply.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../model/ModelTest.h"
#include "CannedPeer.h"
#include "kernel/QrelFWCmd.h"

namespace QrelFirewall::testing {

struct BodyField {
  size_t offset;
  std::string hex;
};

// Opcode, object type and size; no writing into one byte too few; the
// expected bytes; nothing written past the body.
inline void expectCmdBody(const CQrelFWCmd& cmd, uint32_t opcode, uint32_t size,
                          const std::vector<BodyField>& fields) {
  SCOPED_TRACE(cmd.toString());
  EXPECT_EQ(cmd.getOpcode(), opcode);
  EXPECT_EQ(cmd.getType(), 18 + opcode);
  ASSERT_EQ(cmd.getMsgSize(), size);
  std::vector<uint8_t> buf(size + 8, 0xdd);
  uint32_t written = 0;
  EXPECT_FALSE(cmd.writeBody(buf.data(), size - 1, &written, 0));
  EXPECT_EQ(buf[0], 0xdd);
  ASSERT_TRUE(cmd.writeBody(buf.data(), size, &written, 0));
  EXPECT_EQ(written, size);
  for (const BodyField& f : fields)
    EXPECT_EQ(ModelTest::hex(buf.data(), f.offset, (f.hex.size() + 1) / 3), f.hex)
        << "at " << f.offset;
  for (uint32_t i = size; i < size + 8; ++i) ASSERT_EQ(buf[i], 0xdd) << "byte " << i;
}

// Evaluates `cmd` against a kernel answering with `fill`; returns what was printed.
inline std::string printedBy(CQrelFWCmd& cmd, std::function<void(uint8_t*, uint32_t)> fill,
                             bool install = true) {
  CannedPeer peer([&](uint16_t, uint8_t* body, uint32_t size) {
    fill(body, size);
    return 0u;
  });
  ScopedPrinting printing(install);
  void* reply = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(cmd.eval(peer.lib(), &reply, &size, 0), FW_STATUS_OK);
  cmd.releaseReply(peer.lib(), reply);
  return printing.text();
}

}  // namespace QrelFirewall::testing
