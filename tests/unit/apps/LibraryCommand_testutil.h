// Runs a library-backed handler against a FakeFirewall behind the
// in-process device and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandTable.h"
#include "apps/CommandArgs_testutil.h"
#include "apps/FakeFirewall_testutil.h"
#include "apps/LibraryPeer_testutil.h"

struct LibraryOutcome {
  int rc;
  std::string out, err;
  std::vector<uint16_t> opcodes;
  std::vector<std::string> portIds;
};

// A filter that names the host-wide shared port: found without a request.
inline const char* const kTestFilter = "shared-addrset-filter-ostrel-sfw";

inline LibraryOutcome runAgainst(FakeFirewall& kernel, const Qrelioctl::Command& command,
                                 const std::vector<std::string>& words,
                                 const std::vector<LibraryPeer::Filter>& filters = {}) {
  LibraryPeer peer([&kernel](uint16_t opcode, uint8_t* body, uint32_t size) {
    return kernel.answer(opcode, body, size);
  });
  peer.filters = filters;
  Args args(words);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int rc = command.run(args.argc(), args.argv());
  LibraryOutcome r{rc, testing::internal::GetCapturedStdout(),
                   testing::internal::GetCapturedStderr(), peer.opcodes, peer.portIds};
  return r;
}
