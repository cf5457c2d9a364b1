/*
 * Exercises the KiqParam list functions, then the blob and text helpers, and checks status codes,
 * counts, raw block bytes and ownership. The list tests mostly build a list, add integers or
 * strings, and read them back through the getters or straight from the block. The sizes they
 * expect rest on one layout: a 64-byte header, 40 bytes for each entry of capacity, then inline
 * string data. Lists are held in an owning pointer, except where one test swaps the allocation
 * hook and frees its handle by hand.
 */
#include "zuksysinfo/KiqParams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"

namespace {

using namespace KiqLayout;

// Lets the owning pointer release a list through KiqParam_Destroy, so a test that stops at a
// failed ASSERT still frees it. unique_ptr skips the deleter when it holds null, which matters
// where a constructor returns null.
struct ListDeleter {
  void operator()(KiqParamList* h) const { KiqParam_Destroy(h); }
};
using List = std::unique_ptr<KiqParamList, ListDeleter>;

// Reads one string entry as an owned std::string, so the result doesn't depend on later changes to
// the list. A failed read is reported with its index and yields an empty string instead of
// building a std::string from null.
std::string stringAt(KiqParamHandle h, uint32_t i) {
  const char* s = nullptr;
  EXPECT_EQ(KiqParam_GetString(h, i, &s), KIQ_OK) << "entry " << i;
  return s ? s : "";
}

TEST(KiqParamTest, GrowableListStartsWithSixteenEntriesThenDoubles) {
  // A requested capacity of 0 selects the default size here, whereas KiqParam_Create with 0
  // entries returns null in a later test.
  List l(KiqParam_New(kListInstance, 0));
  ASSERT_TRUE(l);
  EXPECT_EQ(KiqParam_Capacity(l.get()), 16u);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(KiqParam_AddInt(l.get(), i), KIQ_OK);
  EXPECT_EQ(KiqParam_Capacity(l.get()), 16u);
  // The seventeenth entry is the first that doesn't fit, so capacity goes from 16 to 32 while both
  // counters advance to 17.
  ASSERT_EQ(KiqParam_AddInt(l.get(), 16), KIQ_OK);
  EXPECT_EQ(KiqParam_Capacity(l.get()), 32u);
  EXPECT_EQ(KiqParam_Count(l.get()), 17u);
  EXPECT_EQ(KiqParam_InstanceCount(l.get()), 17u);
  int64_t v = 0;
  EXPECT_EQ(KiqParam_GetInt64(l.get(), 16, &v), KIQ_OK);
  EXPECT_EQ(v, 16);
}

// Pins the byte offsets of the block, so moving or resizing a field fails here even if the getters
// still agree with each other.
TEST(KiqParamTest, BlockBytesAreTheKernelLayout) {
  List l(KiqParam_NewWithData(kListInstance, 2, 16));
  ASSERT_TRUE(l);
  ASSERT_EQ(KiqParam_AddInt(l.get(), -2), KIQ_OK);
  ASSERT_EQ(KiqParam_AddString(l.get(), "ab"), KIQ_OK);
  const uint8_t* b = KiqParam_Block(l.get());
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b));
  // Header: type, flags and three zero bytes, count, instances, capacity,
  // header and entries size, data in use, inline capacity, next free, base.
  EXPECT_EQ(ByteOrder::LE::get32(b, 0), 1u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 4), 0u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 8), 2u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 12), 2u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 16), 2u);
  // Header and entries take 64 + 2 * 40 = 144 bytes, and inline data starts right after them.
  EXPECT_EQ(ByteOrder::LE::get32(b, 20), 144u);
  // "ab" uses 3 bytes because the terminator is stored too, which puts the next free offset at 144
  // + 3 = 147.
  EXPECT_EQ(ByteOrder::LE::get32(b, 24), 3u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 28), 16u);
  EXPECT_EQ(ByteOrder::LE::get64(b, 32), 147u);
  EXPECT_EQ(ByteOrder::LE::get64(b, 40), address);
  // Entry 0: an integer; entry 1: inline data at its offset from the block.
  EXPECT_EQ(ByteOrder::LE::get32(b, 64), 0u);
  // The int -2 is sign-extended to 64 bits before it is stored.
  EXPECT_EQ(ByteOrder::LE::get64(b, 68), 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(ByteOrder::LE::get64(b, 76), 0u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 104), 1u);
  EXPECT_EQ(ByteOrder::LE::get64(b, 108), 0u);
  EXPECT_EQ(ByteOrder::LE::get64(b, 116), address);
  EXPECT_EQ(ByteOrder::LE::get64(b, 124), 0u);
  // Entry 1 starts at 64 + 40 = 104 and keeps its data offset 28 bytes in. The offset counts from
  // the start of the block, so it must change whenever growth moves the data area.
  EXPECT_EQ(ByteOrder::LE::get64(b, 132), 144u);
  EXPECT_EQ(ByteOrder::LE::get32(b, 140), 3u);
  EXPECT_EQ(std::memcmp(b + 144, "ab", 3), 0);
  EXPECT_EQ(KiqParam_UsedSize(l.get()), 147u);
  // The allocation covers the full inline capacity, 144 + 16 = 160, while the used size stops
  // after the bytes written.
  EXPECT_EQ(KiqParam_AllocSize(l.get()), 160u);
}

TEST(KiqParamTest, GrowthMovesInlineDataWithItsEntries) {
  List l(KiqParam_NewWithData(kListPlain, 2, 64));
  ASSERT_TRUE(l);
  std::vector<std::string> texts = {"alpha", "beta", "gamma", "delta", "epsilon"};
  ASSERT_EQ(KiqParam_AddString(l.get(), texts[0].c_str()), KIQ_OK);
  ASSERT_EQ(KiqParam_AddInt(l.get(), -5), KIQ_OK);
  // Prepending to a full list has to enlarge the block and also shift the existing entries up by
  // one.
  ASSERT_EQ(KiqParam_PrependString(l.get(), texts[1].c_str()), KIQ_OK);  // grows to 4
  ASSERT_EQ(KiqParam_AddString(l.get(), texts[2].c_str()), KIQ_OK);
  ASSERT_EQ(KiqParam_AddString(l.get(), texts[3].c_str()), KIQ_OK);  // grows to 8
  EXPECT_EQ(KiqParam_Capacity(l.get()), 8u);
  EXPECT_TRUE(KiqParam_IsPacked(l.get()));
  EXPECT_EQ(stringAt(l.get(), 0), "beta");
  EXPECT_EQ(stringAt(l.get(), 1), "alpha");
  int64_t v = 0;
  EXPECT_EQ(KiqParam_GetInt64(l.get(), 2, &v), KIQ_OK);
  EXPECT_EQ(v, -5);
  EXPECT_EQ(stringAt(l.get(), 3), "gamma");
  EXPECT_EQ(stringAt(l.get(), 4), "delta");
  // Past the inline area, data goes to a separate buffer and the list is no
  // longer packed; a copy packs it again.
  std::string big(60, 'x');
  // The four short strings use 6 + 5 + 6 + 6 = 23 of the 64 inline bytes, so the 61 bytes needed
  // here don't fit in the remaining 41.
  ASSERT_EQ(KiqParam_AddString(l.get(), big.c_str()), KIQ_OK);
  EXPECT_FALSE(KiqParam_IsPacked(l.get()));
  // The second argument is the first entry to copy. Starting at 1 drops "beta", leaving 5 of the 6
  // entries with "alpha" in front.
  List copy(KiqParam_Copy(l.get(), 1));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(KiqParam_IsPacked(copy.get()));
  EXPECT_EQ(KiqParam_Count(copy.get()), 5u);
  EXPECT_EQ(stringAt(copy.get(), 0), "alpha");
  EXPECT_EQ(stringAt(copy.get(), 4), big);
  // A start beyond the count of 6 gives null, but a start equal to the count gives a valid empty
  // list.
  EXPECT_EQ(KiqParam_Copy(l.get(), 7), nullptr);
  List empty(KiqParam_Copy(l.get(), 6));
  EXPECT_TRUE(empty);
  EXPECT_EQ(KiqParam_Count(empty.get()), 0u);
}

TEST(KiqParamTest, RemovingInlineDataKeepsLaterEntriesReadable) {
  List l(KiqParam_NewWithData(kListInstance, 8, 128));
  for (const char* s : {"one", "two-two", "three", "four"}) KiqParam_AddString(l.get(), s);
  KiqParam_AddInt(l.get(), 99);
  const uint32_t usedBefore = KiqParam_UsedSize(l.get());
  ASSERT_EQ(KiqParam_Remove(l.get(), 1), KIQ_OK);
  // "two-two" takes 8 bytes with its terminator, and its removal gives back exactly those. The
  // strings behind it must stay reachable, which the reads below check.
  EXPECT_EQ(KiqParam_UsedSize(l.get()), usedBefore - 8);
  EXPECT_TRUE(KiqParam_IsPacked(l.get()));
  EXPECT_EQ(KiqParam_Count(l.get()), 4u);
  EXPECT_EQ(KiqParam_InstanceCount(l.get()), 4u);
  EXPECT_EQ(stringAt(l.get(), 0), "one");
  EXPECT_EQ(stringAt(l.get(), 1), "three");
  EXPECT_EQ(stringAt(l.get(), 2), "four");
  // The freed room is used again.
  ASSERT_EQ(KiqParam_AddString(l.get(), "five"), KIQ_OK);
  EXPECT_EQ(stringAt(l.get(), 4), "five");
  EXPECT_TRUE(KiqParam_IsPacked(l.get()));
  // Five entries remain, so index 5 is the first invalid one.
  EXPECT_EQ(KiqParam_Remove(l.get(), 5), KIQ_BAD_ARGUMENT);
  while (KiqParam_Count(l.get()) > 0) ASSERT_EQ(KiqParam_RemoveLast(l.get()), KIQ_OK);
  EXPECT_EQ(KiqParam_RemoveLast(l.get()), KIQ_LIMIT_EXCEEDED);
  // The used size counts entry slots by capacity, not by count, so an emptied list still reports
  // 64 + 40 * 8 = 384 bytes.
  EXPECT_EQ(KiqParam_UsedSize(l.get()), 64u + 40 * 8);
}

TEST(KiqParamTest, StringLimits) {
  List l(KiqParam_New(kListPlain, 4));
  std::string longest(2047, 'a');
  // 2047 characters plus the terminator make 2048 bytes, the largest string accepted. One more
  // character is refused and leaves the count unchanged.
  EXPECT_EQ(KiqParam_AddString(l.get(), longest.c_str()), KIQ_OK);
  std::string tooLong(2048, 'b');
  EXPECT_EQ(KiqParam_AddString(l.get(), tooLong.c_str()), KIQ_LIMIT_EXCEEDED);
  EXPECT_EQ(KiqParam_Count(l.get()), 1u);
  EXPECT_EQ(KiqParam_SetString(l.get(), 0, tooLong.c_str()), KIQ_LIMIT_EXCEEDED);
  EXPECT_EQ(KiqParam_SetString(l.get(), 0, "short"), KIQ_OK);
  EXPECT_EQ(stringAt(l.get(), 0), "short");
  // The total includes sixteen entry slots although four were requested, and only the 6 bytes of
  // "short". The replaced 2048-byte string no longer counts.
  EXPECT_EQ(KiqParam_UsedSize(l.get()), 64u + 40 * 16 + 6);
}

// A long string is stored as an integer holding its total size, followed by string entries with
// the pieces. Reading it back starts at the integer's index.
TEST(KiqParamTest, LongStringsSplitIntoPiecesAndReassemble) {
  List l(KiqParam_New(kListPlain, 0));
  KiqParam_AddInt(l.get(), 7);
  std::string text(4999, 'q');
  // These markers sit at the end of the first 2048 bytes and at the last character, so a byte lost
  // at a cut or at the end shows up in the comparison.
  text[2047] = 'Z';
  text[4998] = 'E';
  ASSERT_EQ(KiqParam_AddLongString(l.get(), text.c_str()), KIQ_OK);
  KiqParam_AddInt(l.get(), 8);
  ASSERT_EQ(KiqParam_Count(l.get()), 6u);
  int64_t total = 0;
  EXPECT_EQ(KiqParam_GetInt64(l.get(), 1, &total), KIQ_OK);
  EXPECT_EQ(total, 5000);
  // The lengths add up to 5000, which is 4999 characters and a single terminator, so the pieces
  // carry no terminators of their own.
  const uint32_t lengths[] = {2048, 2048, 904};
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(ByteOrder::LE::get32(KiqParam_Entry(l.get(), 2 + i), kDataLength), lengths[i]);
  std::vector<char> buf(5000);
  uint32_t next = 0;
  ASSERT_EQ(KiqParam_GetLongString(l.get(), 1, 5000, &next, buf.data()), KIQ_OK);
  EXPECT_EQ(std::string(buf.data()), text);
  // The reader also returns the index after the last piece: the size is at 1, the pieces at 2 to
  // 4, so the next entry is 5.
  EXPECT_EQ(next, 5u);
  EXPECT_EQ(KiqParam_GetLongString(l.get(), 1, 4999, &next, buf.data()), KIQ_LIMIT_EXCEEDED);
  // Entry 5 is the integer 8 with nothing after it, and entry 2 is a piece instead of a size. The
  // largest index below would wrap to 0 if one were added to it.
  EXPECT_EQ(KiqParam_GetLongString(l.get(), 5, 5000, &next, buf.data()), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqParam_GetLongString(l.get(), 2, 5000, &next, buf.data()), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqParam_GetLongString(l.get(), 0xFFFFFFFFu, 5000, &next, buf.data()),
            KIQ_BAD_ARGUMENT);
  // A list that ends before the announced length gives no text.
  List cut(KiqParam_New(kListPlain, 0));
  KiqParam_AddInt(cut.get(), 5000);
  const std::string piece(2047, 'x');
  // Each piece supplies 2048 bytes, so the two together reach 4096 of the announced 5000.
  KiqParam_AddString(cut.get(), piece.c_str());
  KiqParam_AddString(cut.get(), piece.c_str());
  EXPECT_EQ(KiqParam_GetLongString(cut.get(), 0, 5000, &next, buf.data()), KIQ_BAD_ARGUMENT);
}

TEST(KiqParamTest, GettersCheckIndexKindAndWidth) {
  List l(KiqParam_New(kListPlain, 0));
  // Each pair holds the largest value that fits in 16, 8 or 32 bits and one that doesn't. Checked
  // getters refuse the latter instead of truncating.
  const uint64_t values[] = {65535, 65536, 255, 256, 0xFFFFFFFFull, 0x100000005ull};
  for (uint64_t v : values) KiqParam_AddInt(l.get(), static_cast<int64_t>(v));
  KiqParam_AddString(l.get(), "text");
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  uint32_t u32 = 0;
  EXPECT_EQ(KiqParam_GetU16(l.get(), 0, &u16), KIQ_OK);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(KiqParam_GetU16(l.get(), 1, &u16), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqParam_GetU8(l.get(), 2, &u8), KIQ_OK);
  EXPECT_EQ(KiqParam_GetU8(l.get(), 3, &u8), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqParam_GetU32(l.get(), 4, &u32), KIQ_OK);
  EXPECT_EQ(u32, 0xFFFFFFFFu);
  EXPECT_EQ(KiqParam_GetU32(l.get(), 5, &u32), KIQ_BAD_ARGUMENT);
  // The raw getter skips the width check and returns the low 32 bits, so 0x100000005 reads as 5.
  EXPECT_EQ(KiqParam_GetRawU32(l.get(), 5, &u32), KIQ_OK);
  EXPECT_EQ(u32, 5u);
  // Index 6 exists but holds a string, while index 7 equals the count, so the two failures have
  // different codes.
  EXPECT_EQ(KiqParam_GetU32(l.get(), 6, &u32), KIQ_WRONG_KIND);
  EXPECT_EQ(KiqParam_GetU32(l.get(), 7, &u32), KIQ_INDEX_BEYOND_COUNT);
  const char* s = nullptr;
  EXPECT_EQ(KiqParam_GetString(l.get(), 0, &s), KIQ_WRONG_KIND);
  EXPECT_EQ(KiqParam_SetInt(l.get(), 6, 1), KIQ_WRONG_KIND);
  EXPECT_EQ(KiqParam_SetInt(l.get(), 0, 12), KIQ_OK);
  EXPECT_TRUE(KiqParam_FindInt(l.get(), 12));
  EXPECT_TRUE(KiqParam_FindString(l.get(), "text"));
  EXPECT_FALSE(KiqParam_FindString(l.get(), "tex"));
  EXPECT_EQ(KiqParam_GetInt64(nullptr, 0, nullptr), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqParam_Count(nullptr), 0u);
  EXPECT_EQ(KiqParam_Destroy(nullptr), KIQ_BAD_ARGUMENT);
}

TEST(KiqParamTest, FixedAndInlineOnlyListsRefuseToGrow) {
  List fixed(KiqParam_Create(kListInstance, 2, 0, kFlagFixed));
  EXPECT_EQ(KiqParam_AddInt(fixed.get(), 1), KIQ_OK);
  EXPECT_EQ(KiqParam_AddInt(fixed.get(), 2), KIQ_OK);
  EXPECT_EQ(KiqParam_AddInt(fixed.get(), 3), KIQ_LIMIT_EXCEEDED);
  EXPECT_EQ(KiqParam_Count(fixed.get()), 2u);
  // An instance list counts what was offered, also when it is refused.
  EXPECT_EQ(KiqParam_InstanceCount(fixed.get()), 3u);

  List inlineOnly(KiqParam_Create(kListPlain, 4, 8, kFlagInlineOnly));
  // Seven characters and the terminator fill the 8 inline bytes exactly, so even a one-character
  // string is then refused, although entry slots are still free.
  EXPECT_EQ(KiqParam_AddString(inlineOnly.get(), "1234567"), KIQ_OK);
  EXPECT_EQ(KiqParam_AddString(inlineOnly.get(), "x"), KIQ_INLINE_DATA_FULL);
  EXPECT_EQ(KiqParam_Count(inlineOnly.get()), 1u);
  EXPECT_TRUE(KiqParam_IsPacked(inlineOnly.get()));
  EXPECT_EQ(KiqParam_Create(kListPlain, 0, 8, 0), nullptr);
}

TEST(KiqParamTest, EntriesCompareByKindValueAndText) {
  List l(KiqParam_NewWithData(kListPlain, 8, 64));
  KiqParam_AddInt(l.get(), 4);
  KiqParam_AddInt(l.get(), 4);
  KiqParam_AddString(l.get(), "ab");
  KiqParam_AddString(l.get(), "ab");
  KiqParam_AddString(l.get(), "ac");
  auto e = [&](uint32_t i) { return KiqParam_Entry(l.get(), i); };
  EXPECT_TRUE(KiqParam_EntriesEqual(e(0), e(1)));
  // The two "ab" entries are stored separately, so equality has to come from the text and not from
  // the data offset.
  EXPECT_TRUE(KiqParam_EntriesEqual(e(2), e(3)));
  EXPECT_FALSE(KiqParam_EntriesEqual(e(3), e(4)));
  EXPECT_FALSE(KiqParam_EntriesEqual(e(0), e(2)));
}

// Number of allocations that may still succeed: 0 makes the next one fail, and a negative value
// means no limit.
int g_allocsLeft = -1;
void* failingAlloc(size_t n) {
  if (g_allocsLeft == 0) return nullptr;
  if (g_allocsLeft > 0) --g_allocsLeft;
  return std::malloc(n);
}

TEST(KiqParamTest, AllocationFailuresAreReported) {
  // The hook is shared by the whole process, so the previous function is kept and put back once
  // the failures have been checked.
  auto* saved = kiqAllocFunc;
  kiqAllocFunc = failingAlloc;
  g_allocsLeft = 1;  // the handle, not the block
  EXPECT_EQ(KiqParam_New(kListPlain, 4), nullptr);
  // Two allocations cover the handle and the block. The list has no inline data area, so the
  // string needs a third one, which fails and must leave the count at 0.
  g_allocsLeft = 2;
  KiqParamHandle h = KiqParam_New(kListPlain, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(KiqParam_AddString(h, "needs a buffer"), KIQ_NO_MEMORY);
  EXPECT_EQ(KiqParam_Count(h), 0u);
  g_allocsLeft = -1;
  kiqAllocFunc = saved;
  KiqParam_Destroy(h);
}

TEST(KiqBlobTest, LengthStaysWithinCapacity) {
  EXPECT_EQ(KiqBlob_New(4, "12345", 5), nullptr);
  EXPECT_EQ(KiqBlob_New(4, nullptr, 2), nullptr);
  KiqBlob* b = KiqBlob_New(8, "abc", 3);
  ASSERT_NE(b, nullptr);
  // The reported size is 8 bytes more than the capacity of 8, whatever the current length is.
  EXPECT_EQ(KiqBlob_Size(b), 16u);
  EXPECT_EQ(KiqBlob_Length(b), 3u);
  EXPECT_EQ(std::memcmp(KiqBlob_Data(b), "abc", 3), 0);
  // Nine bytes exceed the capacity of 8, so the call returns null, and the blob can still be set
  // afterwards.
  EXPECT_EQ(KiqBlob_Set(b, "123456789", 9), nullptr);
  EXPECT_NE(KiqBlob_Set(b, "xy", 2), nullptr);
  // The shorter value must not leave the old "c" behind it, so the byte after "xy" reads as zero.
  EXPECT_EQ(static_cast<const char*>(KiqBlob_Data(b))[2], '\0');
  EXPECT_NE(KiqBlob_Set(b, nullptr, 0), nullptr);
  EXPECT_EQ(KiqBlob_Data(b), nullptr);
  KiqBlob_Free(b);
}

TEST(KiqTextTest, CopiesStayInsideTheirBuffers) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(KiqStrLCopy(buf + 1, "abc", 0), 3u);  // no room: nothing written
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(buf[1], '#');
  // The result is the full source length, 8, so a caller can detect truncation. Size 4 includes
  // the terminator, which leaves three characters in buf[1] to buf[3], the zero in buf[4] and
  // buf[5] untouched.
  EXPECT_EQ(KiqStrLCopy(buf + 1, "abcdefgh", 4), 8u);
  EXPECT_STREQ(buf + 1, "abc");
  EXPECT_EQ(buf[5], '#');
  char* joined = KiqJoinName("KIQ_NODE", "vm");
  EXPECT_STREQ(joined, "KIQ_NODE_vm");
  // The joined name belongs to the caller and is released through the library's own free hook.
  kiqFreeFunc(joined);
}

}  // namespace
