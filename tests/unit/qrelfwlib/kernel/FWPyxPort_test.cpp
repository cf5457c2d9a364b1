/*
 * Pins the byte layout of pyx_port_t through its raw array: id text from byte 0, agent text from
 * 64, a 24-bit little-endian index at 96 and the type in the low half of byte 99.
 */
#include "qrelfw/FWPyxPort.h"

#include <gtest/gtest.h>

namespace {

TEST(PyxPort, FieldsSitAtTheirOffsets) {
  pyx_port_t port;
  port.clear();
  EXPECT_FALSE(port.isGiven()) << "a zeroed record names no port";
  port.setId("00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff");
  port.setAgent("ostrel-sfw");
  port.setIndex(0x123456);
  port.setType(pyx_port_t::kVnic);
  EXPECT_EQ(port.raw[0], '0');
  EXPECT_EQ(port.raw[46], 'f');
  EXPECT_EQ(port.raw[47], 0);
  EXPECT_EQ(port.raw[64], 'o');
  EXPECT_EQ(port.raw[96], 0x56);
  EXPECT_EQ(port.raw[97], 0x34);
  EXPECT_EQ(port.raw[98], 0x12);
  EXPECT_EQ(port.raw[99], 0x01);
  EXPECT_TRUE(port.isGiven());
}

TEST(PyxPort, IndexAndTypeLeaveTheOtherBitsAlone) {
  pyx_port_t port;
  port.clear();
  port.raw[99] = 0xF0;
  // Cut to 24 bits, so nothing spills into byte 99.
  port.setIndex(0xFFFFFFFF);
  EXPECT_EQ(port.index(), 0xFFFFFFu);
  EXPECT_EQ(port.raw[99], 0xF0);
  port.setType(2);
  EXPECT_EQ(port.type(), 2u);
  EXPECT_EQ(port.index(), 0xFFFFFFu);
  // The type replaces the low half; the 0xF above it stays.
  EXPECT_EQ(port.raw[99], 0xF2);
  port.setIndex(5);
  EXPECT_EQ(port.type(), 2u);
}

TEST(PyxPort, TextFieldsAreCutAndTerminated) {
  pyx_port_t port;
  port.clear();
  port.setId(std::string(80, 'x'));
  EXPECT_EQ(port.id().size(), 63u);
  port.setAgent(std::string(40, 'y'), 31);
  EXPECT_EQ(port.agent().size(), 31u);
  // With 31 characters, byte 95 is left for the NUL, right before the index.
  EXPECT_EQ(port.raw[64 + 31], 0);
}

}  // namespace
