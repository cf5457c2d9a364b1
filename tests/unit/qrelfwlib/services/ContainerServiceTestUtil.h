// Helpers of the container- and rule-service tests: messages from text, a
// port, the service's printout, and the address records of a create body.
#pragma once

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWPyxPort.h"
#include "services/QrelFWContainerService.h"

namespace QrelFirewall::testing {

template <typename Message>
Message messageOf(const std::string& text) {
  Message message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

inline pyx_port_t vnicPort(const char* id, uint32_t index) {
  pyx_port_t port{};
  port.setId(id);
  port.setIndex(index);
  port.setType(pyx_port_t::kVnic);
  return port;
}

inline int appendPrinted(void* ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[512];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *static_cast<std::string*>(ctx) += line;
  return n;
}

inline std::string printedService() {
  std::string text;
  CQrelFWContainerService::getInstance()->print(appendPrinted, &text);
  return text;
}

// The name and the 40-byte records of a CreateAddrSet body.
struct CreatedSet {
  std::string name;
  std::vector<std::vector<uint8_t>> records;
};

inline CreatedSet createdSet(const std::vector<uint8_t>& body) {
  CreatedSet set;
  set.name = ByteOrder::LE::getText(body.data(), 0, 36);
  const uint32_t n = ByteOrder::LE::get32(body.data(), 36);
  for (uint32_t i = 0; i < n && 68 + (i + 1) * 40 <= body.size(); ++i)
    set.records.emplace_back(body.begin() + 68 + i * 40, body.begin() + 68 + (i + 1) * 40);
  return set;
}

// Each test starts from an empty service.
class ContainerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { CQrelFWContainerService::getInstance()->resetForTest(); }
  void TearDown() override { CQrelFWContainerService::getInstance()->resetForTest(); }
};

}  // namespace QrelFirewall::testing
