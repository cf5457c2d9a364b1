// The message buffer: header bytes, sequence numbers, the size limits and
// the checks that guard release and getMessage.
#include "kernel/QrelFWMsgBuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "../support/LogCapture.h"
#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
using QrelFirewall::testing::LogCapture;

namespace {

// Exercises a message buffer whose blocks carry a 20-byte header directly before the body pointer
// that allocate hands out. The tests step back from the body to that header to compare its bytes,
// read its little-endian fields, or damage one byte and see how validate and release react. A body
// is released only with its signature intact, so tests that damage signature bytes put them back
// first. Sizes given to allocate, validate and getMessage count the body alone; the length from
// getMessage and the one given to traceMessage include the header.
uint8_t* headerOf(void* body) {
  return static_cast<uint8_t*>(body) - 20;
}

class MsgBufTest : public ::testing::Test {
 protected:
  // A fresh object for each test, so its sequence numbers start at 0, which the expected header
  // bytes rely on.
  std::unique_ptr<CQrelFWMsgBuf> buf{CQrelFWMsgBuf::newMsgBuf(0)};
};

TEST_F(MsgBufTest, WritesTheHeaderByteForByte) {
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 0x0102));
  // The body size 0x0102 appears at offset 4 as 02 01 00 00, low byte first. The sequence number
  // at 8 is 0 and the 16-bit command count at 16 is 1.
  const uint8_t expected[20] = {'Q', 'R', 'E', 'L', 0x02, 0x01, 0, 0, 0, 0,
                                0,   0,   1,   1,   0,    1,    1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(headerOf(body), expected, 20), 0);
  EXPECT_TRUE(buf->release(body));
}

TEST_F(MsgBufTest, ABlockIsZeroPastItsHeader) {
  // Big enough to come from fresh and from reused heap alike.
  for (uint32_t size : {12u, 300u, 5000u}) {
    void* body = nullptr;
    ASSERT_TRUE(buf->allocate(&body, size));
    const uint8_t* bytes = static_cast<const uint8_t*>(body);
    size_t nonZero = 0;
    for (uint32_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u) << size;
    // Dirties the block before it is freed, so heap memory reused by a later allocation is not
    // zero by chance.
    std::memset(body, 0xA5, size);
    EXPECT_TRUE(buf->release(body));
  }
}

TEST_F(MsgBufTest, NumbersMessagesPerBufferObject) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_TRUE(buf->allocate(&a, 4));
  ASSERT_TRUE(buf->allocate(&b, 4));
  EXPECT_EQ(ByteOrder::LE::get32(headerOf(a), 8), 0u);
  EXPECT_EQ(ByteOrder::LE::get32(headerOf(b), 8), 1u);
  std::unique_ptr<CQrelFWMsgBuf> other(CQrelFWMsgBuf::newMsgBuf(0));
  void* c = nullptr;
  ASSERT_TRUE(other->allocate(&c, 4));
  EXPECT_EQ(ByteOrder::LE::get32(headerOf(c), 8), 0u) << "a new buffer object starts again at 0";
  EXPECT_TRUE(buf->release(a));
  EXPECT_TRUE(buf->release(b));
  EXPECT_TRUE(other->release(c));
}

TEST_F(MsgBufTest, ThreadsAllocatingAtOnceGetDistinctSequenceNumbers) {
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. Each thread appends only to its
    // own list, and the outer vector is never resized, so the lists need no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        void* body = nullptr;
        if (!buf->allocate(&body, 8)) return;
        seen[t].push_back(ByteOrder::LE::get32(headerOf(body), 8));
        buf->release(body);
      }
    });
  }
  // The lists may be read only after every thread has ended.
  for (auto& th : threads) th.join();
  std::vector<bool> hit(kThreads * kEach, false);
  for (const auto& list : seen) {
    for (uint32_t n : list) {
      // Must stop the test on failure, since n indexes hit next. Four threads of 50 allocations
      // may use only the numbers 0 to 199.
      ASSERT_LT(n, hit.size());
      EXPECT_FALSE(hit[n]) << "sequence " << n << " handed out twice";
      hit[n] = true;
    }
  }
}

TEST_F(MsgBufTest, EmptyBodyIsAOneCommandMessageOfTwentyBytes) {
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 0));
  void* message = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(buf->getMessage(body, 0, &message, &length));
  EXPECT_EQ(message, headerOf(body));
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(ByteOrder::LE::get32(message, 4), 0u);
  EXPECT_EQ(ByteOrder::LE::get16(message, 16), 1u);
  EXPECT_TRUE(buf->release(body));
}

TEST_F(MsgBufTest, RefusesSizesWhoseHeaderWouldWrap) {
  // Adding the 20 header bytes to 0xFFFFFFEC gives exactly 2^32, which is 0 in 32 bits, so this is
  // the smallest size that wraps.
  for (uint32_t size : {0xFFFFFFECu, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    // A marker that is never dereferenced; finding it unchanged shows that a refused call leaves
    // the output pointer alone.
    void* body = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(buf->allocate(&body, size)) << size;
    EXPECT_EQ(body, reinterpret_cast<void*>(0x1)) << "nothing handed out";
  }
  EXPECT_FALSE(buf->allocate(nullptr, 4));
}

TEST_F(MsgBufTest, ValidateChecksSignatureAndOptionallyTheSize) {
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 16));
  // Size 0 skips the size comparison: the body has 16 bytes and still passes.
  EXPECT_TRUE(buf->validate(body, 0));
  EXPECT_TRUE(buf->validate(body, 16));
  {
    LogCapture log;
    EXPECT_FALSE(buf->validate(body, 17));
    EXPECT_TRUE(log.contains("[WARN] message buffer [17] has a bad size"));
    EXPECT_FALSE(buf->validate(nullptr, 0));
    EXPECT_TRUE(log.contains("[WARN] attempt to validate a null message buffer"));
  }
  // Minor version and type are not part of the signature.
  headerOf(body)[13] = 9;
  headerOf(body)[14] = 1;
  EXPECT_TRUE(buf->validate(body, 16));
  struct Case {
    size_t offset;
    uint8_t value;
  };
  // Damages one signature byte at a time and restores it afterwards, so each refusal has a single
  // cause and the final release finds a valid header.
  for (Case c : {Case{0, 'X'}, Case{12, 2}, Case{15, 0}}) {
    uint8_t saved = headerOf(body)[c.offset];
    headerOf(body)[c.offset] = c.value;
    LogCapture log;
    EXPECT_FALSE(buf->validate(body, 0)) << "offset " << c.offset;
    EXPECT_TRUE(log.contains("has a bad signature"));
    headerOf(body)[c.offset] = saved;
  }
  EXPECT_TRUE(buf->release(body));
}

TEST_F(MsgBufTest, ReleaseOfAnOverwrittenBlockFreesNothing) {
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 8));
  headerOf(body)[0] = 'q';
  LogCapture log;
  EXPECT_FALSE(buf->release(body));
  // With the signature repaired the same block can be released, which proves that the refused call
  // had not freed it.
  headerOf(body)[0] = 'Q';
  EXPECT_TRUE(buf->release(body)) << "the block was still there to free";
}

TEST_F(MsgBufTest, GetMessageNeedsTheMatchingSize) {
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 40));
  void* message = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(buf->getMessage(body, 40, &message, &length));
  EXPECT_EQ(length, 60u);
  LogCapture log;
  EXPECT_FALSE(buf->getMessage(body, 39, &message, &length));
  // 0xFFFFFFF0 plus 20 wraps to 4 in 32 bits; the request must fail rather than report that short
  // length.
  EXPECT_FALSE(buf->getMessage(body, 0xFFFFFFF0u, &message, &length));
  EXPECT_TRUE(buf->release(body));
}

TEST(MsgBufFactory, OnlyTypeZeroExists) {
  try {
    // The delete matters only if type 1 is accepted: it frees the object before FAIL reports it.
    delete CQrelFWMsgBuf::newMsgBuf(1);
    FAIL() << "type 1 was accepted";
  } catch (const CQrelFWException& e) {
    EXPECT_EQ(e.getCode(), FW_STATUS_INVALID_ARGUMENT);
    EXPECT_STREQ(e.what(), "unknown message buffer type: 1");
  }
}

TEST(MsgBufTrace, DescribesEveryHeaderField) {
  QrelFirewall::testing::ScopedLevel level(FW_LOG_IO, 1);
  std::unique_ptr<CQrelFWMsgBuf> buf(CQrelFWMsgBuf::newMsgBuf(0));
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 12));
  ByteOrder::LE::put32(body, 0, 0);
  ByteOrder::LE::put16(body, 4, 2);
  ByteOrder::LE::put32(body, 8, 0);
  uint8_t* header = headerOf(body);
  // An unknown type and a nonzero padding byte are both reported, yet the trace goes on to the
  // command, as the later expected lines show.
  header[14] = 7;
  header[18] = 1;
  LogCapture log;
  CQrelFWMsgBuf::traceMessage(header, 20 + 12);
  for (const char* line :
       {"[DEBUG(io)] . ok   : message signature found", ". ok   : body length is 12",
        ". error: message type is unknown (7)", ". ok   : message category is firewall",
        ". ok   : message contains 1 commads", ". fail: message padding is unknown (1)",
        ". ok   : command no. 1", ". ok   : command is 2", ". ok   : command status 0"}) {
    EXPECT_TRUE(log.contains(line)) << line;
  }
  EXPECT_TRUE(buf->release(body));
}

TEST(MsgBufTrace, StopsWhereTheMessageEnds) {
  QrelFirewall::testing::ScopedLevel level(FW_LOG_IO, 1);
  std::unique_ptr<CQrelFWMsgBuf> buf(CQrelFWMsgBuf::newMsgBuf(0));
  // A message without a command body: the block ends right after its header.
  void* body = nullptr;
  ASSERT_TRUE(buf->allocate(&body, 0));
  LogCapture log;
  // The header announces one command, but a length of 20 leaves no bytes for it. The trace must go
  // by the length, not by the count.
  CQrelFWMsgBuf::traceMessage(headerOf(body), 20);
  EXPECT_TRUE(log.contains(". ok   : message contains 1 commads"));
  EXPECT_FALSE(log.contains("command no. 1")) << "no command header lies within 20 bytes";
  EXPECT_TRUE(buf->release(body));

  const uint8_t partial[8] = {'Q', 'R', 'E', 'L', 0, 0, 0, 0};
  LogCapture shortLog;
  CQrelFWMsgBuf::traceMessage(partial, sizeof partial);
  EXPECT_TRUE(shortLog.contains("Validating message"));
  EXPECT_FALSE(shortLog.contains("body length")) << "nothing read past the 8 bytes";
}

}  // namespace
