// The host answers the library's messages with its own table of operations
// (handlers with the body each needs, and the socket framing's request
// sizes); the library sends them from its catalogue.  The two are written
// apart, so they must agree row by row, or a slip on one side would go
// unseen by the other.
#include <gtest/gtest.h>

#include <string>

#include "model/LibrarySocketPeer.h"
#include "model/SimHost.h"
#include "wire/OperationCatalogue.h"

namespace {

std::string rowName(const OperationCatalogue::Operation& row) {
  return std::to_string(row.number) + " " + row.name;
}

TEST(HostAndCatalogueOperations, AgreeRowByRow) {
  Sim::SimHost host;
  for (const OperationCatalogue::Operation& row : OperationCatalogue::kOperations) {
    SCOPED_TRACE(rowName(row));
    EXPECT_EQ(Sim::socketRequestSize(row.number), row.requestSize);
    const Sim::OpcodeEntry* entry = host.libraryOpcodes().find(row.number);
    if (row.replySize == 0) {
      EXPECT_EQ(entry, nullptr) << "the host answers an operation the library never sends";
      continue;
    }
    ASSERT_NE(entry, nullptr) << "the host has no handler for an operation the library sends";
    EXPECT_EQ(entry->minBody, row.replySize);
  }
}

TEST(HostAndCatalogueOperations, HostKnowsNoOperationBeyondTheCatalogue) {
  Sim::SimHost host;
  for (uint32_t opcode : host.libraryOpcodes().opcodes()) {
    EXPECT_TRUE(OperationCatalogue::Holds(opcode)) << opcode;
  }
  EXPECT_EQ(Sim::socketRequestSize(0), 0u);
  EXPECT_EQ(Sim::socketRequestSize(OperationCatalogue::kHighest + 1), 0u)
      << "the socket framing sizes an operation the catalogue does not hold";
}

}  // namespace
