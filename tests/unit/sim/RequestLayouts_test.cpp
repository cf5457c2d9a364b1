// The host reads requests with its own layouts, the client's seam marshals
// them with its table: the two are written apart, so they must agree row by
// row, or a slip on one side would go unseen by the other.
#include "model/RequestLayouts.h"

#include <gtest/gtest.h>

#include <string>

#include "model/DeviceNames.h"
#include "platform/RequestTable.h"

namespace {

std::string rowName(Platform::DeviceKind device, uint32_t request) {
  return std::string(Sim::deviceName(device)) + " " + std::to_string(request);
}

TEST(HostAndSeamLayouts, AgreeRowByRow) {
  size_t seamRows = 0;
  for (const Platform::RequestLayout* seam = Platform::layoutsBegin();
       seam != Platform::layoutsEnd(); ++seam, ++seamRows) {
    SCOPED_TRACE(rowName(seam->device, seam->request));
    const Sim::RequestLayout* host = Sim::findRequestLayout(seam->device, seam->request);
    ASSERT_NE(host, nullptr) << "the host has no row for a request the seam sends";
    EXPECT_EQ(host->command != Sim::CommandWord::None, seam->viaHeader);
    EXPECT_EQ(host->blockSize, seam->blockSize);
    ASSERT_EQ(host->bufferCount, seam->bufferCount);
    if (host->bufferCount == 1) {
      EXPECT_EQ(host->buffer.pointerOffset, seam->buffers[0].ptrOffset);
      EXPECT_EQ(host->buffer.lengthOffset, seam->buffers[0].lenOffset);
    }
  }
  EXPECT_EQ(Sim::requestLayouts().size(), seamRows) << "the host has rows the seam lacks";
}

TEST(HostLayouts, BufferAndPortFieldsLieInsideTheBlock) {
  for (const Sim::RequestLayout& row : Sim::requestLayouts()) {
    SCOPED_TRACE(rowName(row.device, row.request));
    if (row.bufferCount == 1) {
      EXPECT_LE(row.buffer.pointerOffset + 8, row.blockSize);
      EXPECT_LE(row.buffer.lengthOffset + 4, row.blockSize);
    }
    if (row.portOffset != Sim::kNoPort) {
      EXPECT_LE(row.portOffset + 100, row.blockSize);
    }
    if (row.command == Sim::CommandWord::None) {
      EXPECT_EQ(row.headerLength, 0u);
    } else {
      EXPECT_NE(row.headerLength, 0u);
      EXPECT_LE(row.headerLength, row.blockSize);
    }
  }
}

}  // namespace
