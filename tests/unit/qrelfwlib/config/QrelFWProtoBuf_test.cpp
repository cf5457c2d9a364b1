#include "config/QrelFWProtoBuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PBTestObject_testutil.h"

namespace QrelFirewall {
namespace {

using testing::PlainProtoBuf;

TEST(ProtoBufBase, UnsupportedOperationsAndContext) {
  PlainProtoBuf object("m", 1);
  EXPECT_EQ(object.modify(nullptr), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.beginUpdate(&object), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.endUpdate(), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.getObject(), nullptr);
  object.context().generationNumber = 42;
  std::strcpy(object.context().id, "set-1");
  PBContext_t copy{};
  ASSERT_EQ(object.getContext(&copy), FW_STATUS_OK);
  EXPECT_EQ(copy.generationNumber, 42u);
  EXPECT_STREQ(copy.id, "set-1");
  EXPECT_EQ(object.getContext(nullptr), FW_STATUS_INVALID_ARGUMENT);
}

TEST(ProtoBufBase, SerializeCallbacksRefuseNullArguments) {
  PlainProtoBuf object("m", 1);
  std::string out;
  EXPECT_EQ(ProtoBufSerializeStringCallback(&object, &out), 1);
  EXPECT_EQ(out, "m");
  EXPECT_EQ(ProtoBufSerializeStringCallback(nullptr, &out), 0);
  EXPECT_EQ(ProtoBufSerializeStringCallback(&object, nullptr), 0);
  EXPECT_EQ(ProtoBufSerializeFileCallback(&object, nullptr), 0);
  EXPECT_EQ(ProtoBufSerializeFileCallback(nullptr, &out), 0);
}

}  // namespace
}  // namespace QrelFirewall
