// A program that names no generated message still finds the schema by its
// file name: its registration is linked in with the library.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

TEST(SchemaPool, FindsTheSchemaByNameAlone) {
  const google::protobuf::FileDescriptor* file =
      google::protobuf::DescriptorPool::generated_pool()->FindFileByName(
          "lib/qrelfwlib/tarn.proto");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "tarn");
  EXPECT_EQ(file->message_type_count(), 38);
}
